/*
 * Stands in for a modal message box: MessageBoxW prints the box to standard error, appends it to a
 * list and returns an answer at once, without waiting for a user. The answer is the oldest
 * scripted one if the queue holds any, otherwise the default button worked out from the type bits.
 * The other functions let a test queue answers beforehand, then count, read back and clear what
 * was shown. The list and the queue share one mutex.
 */
#include "platform/win_msgbox.h"

#include <algorithm>
#include <cstdio>
#include <deque>
#include <mutex>
#include <string>
#include <vector>

#include "platform/internal/utf.h"

namespace platform {
namespace {

struct Box {
  std::u16string text, caption;
  UINT type;
};

std::mutex g_lock;
std::vector<Box> g_boxes;
std::deque<int> g_script;

// An unknown button set answers IDOK. For example, MB_YESNOCANCEL with MB_DEFBUTTON2 is 0x103: the
// low four bits select the set, button is 1, and the answer is IDNO.
int DefaultAnswer(UINT type) {
  int button = (type & MB_DEFBUTTON3) ? 2 : (type & MB_DEFBUTTON2) ? 1 : 0;
  switch (type & 0xFu) {
    case MB_OKCANCEL: return button == 0 ? IDOK : IDCANCEL;
    case MB_YESNO: return button == 0 ? IDYES : IDNO;
    case MB_YESNOCANCEL: return button == 0 ? IDYES : button == 1 ? IDNO : IDCANCEL;
    default: return IDOK;
  }
}

// A null destination or a capacity of zero or less is skipped, so a caller can ask for just one of
// the strings. With capacity 4, "Hello" becomes "Hel" and the zero.
void CopyCut(const std::u16string& s, WCHAR* dst, int cap) {
  if (!dst || cap <= 0) return;
  size_t n = std::min(s.size(), static_cast<size_t>(cap - 1));
  s.copy(dst, n);
  dst[n] = 0;
}

}  // namespace
}  // namespace platform

PLATFORM_API int MessageBoxW(HWND, const WCHAR* text, const WCHAR* caption, UINT type) {
  std::u16string t = text ? text : u"";
  std::u16string c = caption ? caption : u"";
  std::fprintf(stderr, "[MessageBox%s%s] %s\n", c.empty() ? "" : " ",
               platform::Utf16ToUtf8(c).c_str(), platform::Utf16ToUtf8(t).c_str());
  std::lock_guard<std::mutex> g(platform::g_lock);
  platform::g_boxes.push_back({t, c, type});
  if (!platform::g_script.empty()) {
    // A scripted answer is returned as it stands, without checking that the box has such a button.
    int a = platform::g_script.front();
    platform::g_script.pop_front();
    return a;
  }
  return platform::DefaultAnswer(type);
}

PLATFORM_API int Platform_MessageBoxCount(void) {
  std::lock_guard<std::mutex> g(platform::g_lock);
  return static_cast<int>(platform::g_boxes.size());
}

PLATFORM_API BOOL Platform_GetMessageBox(int index, WCHAR* text, int textCapacity,
                                         WCHAR* caption, int captionCapacity, UINT* type) {
  std::lock_guard<std::mutex> g(platform::g_lock);
  if (index < 0 || static_cast<size_t>(index) >= platform::g_boxes.size()) return FALSE;
  const platform::Box& b = platform::g_boxes[static_cast<size_t>(index)];
  platform::CopyCut(b.text, text, textCapacity);
  platform::CopyCut(b.caption, caption, captionCapacity);
  if (type) *type = b.type;
  return TRUE;
}

PLATFORM_API void Platform_ClearMessageBoxes(void) {
  std::lock_guard<std::mutex> g(platform::g_lock);
  platform::g_boxes.clear();
  platform::g_script.clear();
}

PLATFORM_API void Platform_ScriptMessageBoxAnswer(int answer) {
  std::lock_guard<std::mutex> g(platform::g_lock);
  platform::g_script.push_back(answer);
}
