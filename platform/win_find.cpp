/*
 * Lists the files of one folder that fit a wildcard pattern. FindFirstFileW reads the whole folder
 * at once, keeps the sorted matches in a heap-allocated FindState and returns its address as the
 * handle. FindNextFileW steps through that snapshot, so files added later do not show up.
 * FindClose frees it, after which the handle must not be used.
 */
#include "platform/win_find.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "platform/internal/device_path_impl.h"
#include "platform/internal/utf.h"
#include "platform/win_base.h"

namespace {

constexpr DWORD kErrorFileNotFound = 2;
constexpr DWORD kErrorNoMoreFiles = 18;

struct FindState {
  std::vector<std::pair<std::string, uint64_t>> files;  // name (UTF-8), size
  // Index of the entry last reported, not of the one to come: FindNextFileW advances it before
  // filling.
  size_t next = 0;
};

bool Matches(const char* pattern, const char* name) {
  if (*pattern == '\0') return *name == '\0';
  // A star matches nothing more, or swallows one character and stays: for "*.txt" and "a.txt" it
  // swallows the "a", then ".txt" matches.
  if (*pattern == '*') return Matches(pattern + 1, name) || (*name && Matches(pattern, name + 1));
  if (*name == '\0') return false;
  if (*pattern != '?' && std::tolower(static_cast<unsigned char>(*pattern)) !=
                             std::tolower(static_cast<unsigned char>(*name)))
    return false;
  return Matches(pattern + 1, name + 1);
}

void Fill(const FindState& s, WIN32_FIND_DATAW* found) {
  const auto& [name, size] = s.files[s.next];
  *found = WIN32_FIND_DATAW{};
  found->dwFileAttributes = FILE_ATTRIBUTE_ARCHIVE;
  found->nFileSizeHigh = static_cast<DWORD>(size >> 32);
  found->nFileSizeLow = static_cast<DWORD>(size);
  const std::u16string wide = platform::Utf8ToUtf16(name);
  // One element stays free for the terminating zero left by the clearing above; longer names are
  // cut.
  const size_t n = std::min<size_t>(wide.size(), MAX_PATH - 1);
  std::copy_n(wide.begin(), n, found->cFileName);
}

}  // namespace

HANDLE FindFirstFileW(const WCHAR* pattern, WIN32_FIND_DATAW* found) {
  if (!pattern || !found) {
    SetLastError(kErrorFileNotFound);
    return INVALID_HANDLE_VALUE;
  }
  const std::u16string whole(pattern);
  const size_t cut = whole.find_last_of(u"\\/");
  const std::u16string folder = cut == std::u16string::npos ? u"." : whole.substr(0, cut + 1);
  const std::string wanted = platform::Utf16ToUtf8(cut == std::u16string::npos ? whole : whole.substr(cut + 1));
  auto* state = new FindState;
  std::error_code error;
  // With an error code, a folder that cannot be opened gives an empty loop instead of an
  // exception, and ends as "file not found" below.
  for (const auto& entry : std::filesystem::directory_iterator(platform::MapDevicePath(folder), error)) {
    if (!entry.is_regular_file(error)) continue;
    const std::string name = entry.path().filename().string();
    if (Matches(wanted.c_str(), name.c_str())) state->files.emplace_back(name, entry.file_size(error));
  }
  std::sort(state->files.begin(), state->files.end());
  if (state->files.empty()) {
    delete state;
    SetLastError(kErrorFileNotFound);
    return INVALID_HANDLE_VALUE;
  }
  Fill(*state, found);
  return reinterpret_cast<HANDLE>(state);
}

BOOL FindNextFileW(HANDLE find, WIN32_FIND_DATAW* found) {
  auto* state = reinterpret_cast<FindState*>(find);
  // With three files two calls succeed; the third leaves `next` at 2, so further calls fail too.
  if (!state || find == INVALID_HANDLE_VALUE || !found || state->next + 1 >= state->files.size()) {
    SetLastError(kErrorNoMoreFiles);
    return FALSE;
  }
  ++state->next;
  Fill(*state, found);
  return TRUE;
}

BOOL FindClose(HANDLE find) {
  if (!find || find == INVALID_HANDLE_VALUE) return FALSE;
  delete reinterpret_cast<FindState*>(find);
  return TRUE;
}
