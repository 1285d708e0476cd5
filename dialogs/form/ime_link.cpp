/*
 * Shows and hides the on-screen keyboard for a text field and swaps the layout name in a named
 * block of shared memory around that. Ime_Show keeps the name it replaces in the form's
 * savedKeyboard, and Ime_Hide writes it back, so the two belong together on the same form. Both
 * work on the window kept in g_dlg.imeWindow. ImeBlock maps the block for one call, while
 * MsgDlg_OpenImeState leaves a second mapping in g_dlg, which MsgDlg_IsInputBusy needs: without it
 * the answer is 0.
 */
#include "dialogs/form/ime_link.h"

#include <cstring>
#include <string>

#include "dialogs/records/dialog_text.h"
#include "programs/ime/ime_api.h"

namespace {

constexpr int32_t kImeStateBytes = static_cast<int32_t>(ime::kStateSize);
constexpr int32_t kImeBusyWord = static_cast<int32_t>(ime::kPointCountAt);
constexpr int32_t kImeLayoutName = static_cast<int32_t>(ime::kRequestedLayoutAt);
// A started program has about five seconds to open its window (or end).
constexpr int32_t kImeFindPolls = 50;
constexpr DWORD kImeFindPollMs = 100;
constexpr WCHAR kSipButton[] = u"MS_SIPBUTTON";

// The input method's shared block, mapped for the length of a call.
struct ImeBlock {
  HANDLE mapping = nullptr;
  uint8_t* view = nullptr;
  ImeBlock() {
    // Opens the block of this name or, when there is none yet, creates it filled with zeros, so it
    // does not matter which process comes first.
    mapping = CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, kImeStateBytes,
                                 ime::StateName().c_str());
    if (mapping) view = static_cast<uint8_t*>(MapViewOfFile(mapping, FILE_MAP_ALL_ACCESS, 0, 0, kImeStateBytes));
    // After a failed view the mapping goes at once, so an ImeBlock holds both handles or neither.
    if (mapping && !view) {
      CloseHandle(mapping);
      mapping = nullptr;
    }
  }
  ~ImeBlock() {
    if (view) UnmapViewOfFile(view);
    if (mapping) CloseHandle(mapping);
  }
  char* LayoutName() { return view ? reinterpret_cast<char*>(view + kImeLayoutName) : nullptr; }
};

// The layout name's field, and no byte past it.
constexpr size_t kImeLayoutNameBytes = ime::kLayoutNameSize;

// Starts the input method from the install folder and waits for its window
// (each poll a bounded wait on the process, in real time: the program runs
// on the host's clock); null when it does not start, ends, or never opens
// its window.
HWND StartIme() {
  const MapCatalog* catalog = g_dlg.shared ? g_dlg.shared->catalog : nullptr;
  WCHAR folder[kit::kCodePageText] = {};
  if (catalog) {
    const std::string install(Dlg_Field(catalog->installDir, sizeof catalog->installDir));
    Dlg_ToWide(install.c_str(), static_cast<int32_t>(install.size()), folder, kit::kCodePageText);
  }
  std::u16string path(folder);
  path += ime::kProgramFile;
  PROCESS_INFORMATION info{};
  if (!CreateProcessW(path.c_str(), nullptr, nullptr, nullptr, FALSE, 0, nullptr, nullptr, nullptr, &info))
    return nullptr;
  HWND found = nullptr;
  for (int32_t i = 0; i < kImeFindPolls && !found; ++i) {
    found = FindWindowW(ime::kWindowClass, ime::kWindowTitle);
    // The wait doubles as the pause between polls. When the process ends during it, the window is
    // looked for once more before the exit code stops the loop; after a mere timeout the code is
    // STILL_ACTIVE and polling goes on.
    if (!found && WaitForSingleObject(info.hProcess, kImeFindPollMs) == WAIT_OBJECT_0)
      found = FindWindowW(ime::kWindowClass, ime::kWindowTitle);
    if (!found) {
      DWORD code = 0;
      if (GetExitCodeProcess(info.hProcess, &code) && code != STILL_ACTIVE) break;
    }
  }
  CloseHandle(info.hProcess);
  return found;
}

}  // namespace

int32_t Ime_Show(DlgForm* f, HWND editWindow) {
  if (MsgDlgModule* m = g_dlg.module) {
    m->keyboardShown = 1;
    m->keyboardCover.hidden = 0;
  }
  const char* wanted = nullptr;
  for (EditDesc& e : f->edits)
    if (e.edit && e.edit->window == editWindow) wanted = e.keyboard;
  if (wanted && wanted[0]) {
    ImeBlock block;
    // A block that already holds the wanted name is left alone, and nothing is saved for Ime_Hide
    // to put back.
    if (char* name = block.LayoutName();
        name && std::strncmp(name, wanted, kKeyboardNameSize) != 0) {
      // Saved on the first change only: with "A" in the block and fields wanting "B" and then "C",
      // "A" stays saved and is what Ime_Hide restores.
      if (!f->savedKeyboard[0]) Dlg_CopyText(f->savedKeyboard, sizeof f->savedKeyboard, name, kImeLayoutNameBytes);
      // Clears the whole field first, so no tail of a longer name stays behind the new one.
      std::memset(name, 0, kImeLayoutNameBytes);
      Dlg_CopyText(name, kImeLayoutNameBytes, wanted, kKeyboardNameSize);
    }
  }
  if (!g_dlg.imeWindow) g_dlg.imeWindow = FindWindowW(ime::kWindowClass, ime::kWindowTitle);
  if (!g_dlg.imeWindow) g_dlg.imeWindow = StartIme();
  HWND shown = g_dlg.imeWindow;
  // The send returns after the keyboard has handled the attach, so it knows its edit window before
  // it is shown.
  if (shown) SendMessageW(shown, WM_COMMAND, ime::kCommandAttach, reinterpret_cast<LPARAM>(editWindow));
  else shown = FindWindowW(kSipButton, kSipButton);
  if (shown) {
    ShowWindow(shown, SW_SHOW);
    InvalidateRect(shown, nullptr, FALSE);
  }
  return 1;
}

int32_t Ime_Hide(DlgForm* f) {
  if (MsgDlgModule* m = g_dlg.module) m->keyboardShown = 0;
  if (f && f->savedKeyboard[0]) {
    ImeBlock block;
    if (char* name = block.LayoutName()) {
      std::memset(name, 0, kImeLayoutNameBytes);
      Dlg_CopyText(name, kImeLayoutNameBytes, f->savedKeyboard, sizeof f->savedKeyboard);
    }
    // Emptied so that the next Ime_Show saves afresh and a second hide writes nothing.
    f->savedKeyboard[0] = '\0';
  }
  HWND shown = g_dlg.imeWindow ? g_dlg.imeWindow : FindWindowW(kSipButton, kSipButton);
  if (shown) ShowWindow(shown, SW_HIDE);
  return 1;
}

void Ime_WriteLayoutName(const char* wanted) {
  if (!wanted || !wanted[0]) return;
  ImeBlock block;
  if (char* name = block.LayoutName()) {
    std::memset(name, 0, kImeLayoutNameBytes);
    Dlg_CopyText(name, kImeLayoutNameBytes, wanted, kKeyboardNameSize);
  }
}

void MsgDlg_CancelSearch() {
  const MapCatalog* catalog = g_dlg.shared ? g_dlg.shared->catalog : nullptr;
  if (g_dlg.api && catalog && catalog->currentMap)
    g_dlg.api->Api_KeywordSearch(catalog->currentMap, nullptr, nullptr, nullptr, nullptr, 0);
}

void MsgDlg_OpenImeState() {
  // Opens are not counted: a second one does nothing, and a single close undoes them all.
  if (g_dlg.imeState) return;
  g_dlg.imeMapping = CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, kImeStateBytes,
                                    ime::StateName().c_str());
  if (!g_dlg.imeMapping) return;
  g_dlg.imeState = static_cast<uint8_t*>(MapViewOfFile(g_dlg.imeMapping, FILE_MAP_ALL_ACCESS, 0, 0, kImeStateBytes));
  // Both fields are null again after a failure, so a later call can try anew without losing a
  // handle.
  if (!g_dlg.imeState) {
    CloseHandle(g_dlg.imeMapping);
    g_dlg.imeMapping = nullptr;
  }
}

void MsgDlg_CloseImeState() {
  if (g_dlg.imeState) UnmapViewOfFile(g_dlg.imeState);
  g_dlg.imeState = nullptr;
  if (g_dlg.imeMapping) CloseHandle(g_dlg.imeMapping);
  g_dlg.imeMapping = nullptr;
}

int32_t MsgDlg_IsInputBusy() {
  const uint8_t* block = g_dlg.imeState;
  if (!block) return 0;
  int32_t busy = 0;
  // Copied bytewise, since the view is plain bytes and the word's offset need not be aligned for
  // an int32_t.
  std::memcpy(&busy, block + kImeBusyWord, sizeof busy);
  if (busy < 1) return 0;
  const DlgKindOps* plug = g_dlg.kinds[kKindPlugSearch];
  if (!(plug && g_dlg.objects[kKindPlugSearch])) MsgDlg_CancelSearch();
  return 1;
}
