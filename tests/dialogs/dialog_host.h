// A small host of the dialog library for the tests, standing where the
// shell will: the real core loaded by file name (its engine started with a
// back buffer and a font), a main window and a map window whose timer calls
// the dialogs' timer, the dialog library loaded by file name, and the host
// record filled with the shell's callbacks: a speak recorder, the place
// query engine over "MapList.Dat", an end recorder and a draw-hook counter.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "dialogs/msgdlg_api.h"
#include "tests/dialogs/skin_fixture.h"
#include "tests/support/modal_driver.h"
#include "tests/support/test_support.h"
#include "tools/lib/maplist_writer.h"

namespace test {

struct DialogEnd {
  int32_t result;
  int32_t code;
};

class DialogHost {
 public:
  explicit DialogHost(const SkinOptions& skin = {}, const tools::MapListModel* places = nullptr);
  // With a map package (host path) in the map folder, opened by the core's
  // navigation engine as the shell opens it, and a pinyin table of the
  // readings the tests type.
  DialogHost(const std::string& mapPackage, const SkinOptions& skin, int32_t mapIndex = 1);
  ~DialogHost();
  DialogHost(const DialogHost&) = delete;
  DialogHost& operator=(const DialogHost&) = delete;

  // DoModal(code) here while `drive` runs on a driver thread.
  int32_t DoModal(int32_t code, const std::function<void(ModalDriver&)>& drive);

  MsgDlgHandle* handle() const { return handle_; }
  MsgDlgHostContext* host() const { return handle_->host; }
  BaseApiRecord* core() const { return core_; }
  HWND mapWindow() const { return map_; }
  QueryCursor& currentPlace() { return currentPlace_; }
  const std::string& root() const { return root_.dir(); }
  // The map window's timer every 30 ms calls the dialogs' timer (off: on
  // the virtual clock whose sleeps move it, the step's repaint would bring
  // the next tick for ever; the driver ticks with Tick instead).
  void SetTimerCalls(bool on) { timerCalls_ = on; }
  // One call of the dialogs' timer from the driver's thread, as the shell's
  // worker makes it, then the window thread settles.
  void Tick(ModalDriver& driver, int times = 1);

  std::vector<DialogEnd> ends;
  std::vector<std::string> spoken;  // map code page text
  int drawHooks = 0;
  int timerCallsMade = 0;

 private:
  DeviceRoot root_;
  HMODULE coreModule_ = nullptr;
  HMODULE dialogModule_ = nullptr;
  BaseApiRecord* core_ = nullptr;
  MsgDlgHandle* handle_ = nullptr;
  void* fontEngine_ = nullptr;
  HWND main_ = nullptr;
  HWND map_ = nullptr;
  QueryCursor currentPlace_{};
  bool timerCalls_ = false;
  void OpenMap(const std::string& mapPackage);
  int32_t mapIndex_ = 1;
  friend struct DialogHostCallbacks;
};

// The demo-like places of the tests: a country, a city and its districts in
// map 1 (the current map), with codes.
tools::MapListModel TestPlaces(int extra = 0);
// The demo city's map package written for the build tree.
const std::string& DemoCity();
// The pinyin table of the characters the tests type (中 山 北 南 路 人 民 大 街 解 放 ...).
std::string TestPinyinTable();

// The text of the open dialog's first edit field (id 1001), or "<none>".
std::u16string DialogEditText(HWND dialog);

// Back to this program's own namespace of shared-memory names (the one it
// took at start, "dialogs<pid>" unless the environment named one): a test
// that set a namespace of its own for a while hands this one back, never
// the default every other program shares, where another program's input
// method block (its mark that the user writes) would stop our searches.
void UseOwnObjectNamespace();

}  // namespace test
