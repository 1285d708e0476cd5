/*
 * Converts between code page 936 and UTF-16 and reads small files by a converted path; a failed
 * conversion or read gives an empty string.
 */
#include "programs/ime/ime_text.h"

#include "kit/small_file.h"
#include "platform/platform.h"

namespace ime {
namespace {

constexpr UINT kCodePage = 936;

}  // namespace

std::u16string ImeText_Wide(const std::string& s) {
  // One unit for each byte is enough, since a two-byte character becomes one unit; the spare is
  // cut below.
  std::u16string w(s.size() + 1, u'\0');
  const int n = MultiByteToWideChar(kCodePage, 0, s.data(), static_cast<int>(s.size()), w.data(),
                                    static_cast<int>(w.size()));
  w.resize(n > 0 ? static_cast<size_t>(n) : 0);
  return w;
}

std::string ImeText_Narrow(const std::u16string& w) {
  // A character takes at most two bytes in this code page.
  std::string s(w.size() * 2 + 1, '\0');
  const int n = WideCharToMultiByte(kCodePage, 0, w.data(), static_cast<int>(w.size()), s.data(),
                                    static_cast<int>(s.size()), nullptr, nullptr);
  s.resize(n > 0 ? static_cast<size_t>(n) : 0);
  return s;
}

std::string ImeText_ReadFile(const std::string& path, size_t capacity) {
  std::string bytes(capacity, '\0');
  const int64_t n = kit::SmallFile_Read(ImeText_Wide(path).c_str(), bytes.data(), capacity);
  bytes.resize(n > 0 ? static_cast<size_t>(n) : 0);
  return bytes;
}

}  // namespace ime
