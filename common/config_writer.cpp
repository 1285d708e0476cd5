/*
 * Rewrites keyed lines of a small text file, in memory or on disk. NavCore_WriteConfigKeys turns
 * fixed-size entries into views for CfgFile_Rewrite, which checks them all, reads the file, runs
 * RewriteKey once per key on the previous result, replaces the file and compares it with a fresh
 * read. NavCore_WriteConfigKey runs the same RewriteKey step on the caller's buffers, with no file
 * and without the checks on key and line.
 */
#include "common/config_writer.h"

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "kit/busy.h"
#include "kit/small_file.h"
#include "platform/platform.h"

namespace {

constexpr char kLineEnd[] = "\r\n";
constexpr int32_t kMinimumLine = 2;  // characters of a line worth keeping
constexpr DWORD kBusyPollMs = 10;

int32_t g_writerBusy = 0;  // one file rewrite at a time in this library

bool HasBreak(std::string_view text) { return text.find_first_of("\r\n") != std::string_view::npos; }

// RewriteKey compares a key with the text before a line's first comma, so a key holding a comma
// could never match its old line.
bool KeyAcceptable(std::string_view key) {
  return !key.empty() && key.size() < static_cast<size_t>(kCfgKeyEntry) &&
         key.find(',') == std::string_view::npos && !HasBreak(key) &&
         key.find('\0') == std::string_view::npos;
}

bool LineAcceptable(std::string_view line) {
  return line.size() <= static_cast<size_t>(kCfgLineChars) && line.find(',') != std::string_view::npos &&
         !HasBreak(line) && line.find('\0') == std::string_view::npos;
}

// The output of rewriting one key; false when a line of the input is longer
// than the writer keeps or the output would not fit with its zero.
bool RewriteKey(std::string_view key, std::string_view newLine, std::string_view input,
                std::string* out) {
  out->assign(kCfgHeaderLine);
  out->append(kLineEnd);
  size_t at = 0;
  while (at < input.size()) {
    size_t end = input.find('\n', at);
    std::string_view line = input.substr(at, end == std::string_view::npos ? end : end - at);
    at = end == std::string_view::npos ? input.size() : end + 1;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    const size_t comma = line.find(',');
    // This also drops the old header line, so rewriting a file again does not pile up headers.
    if (comma == std::string_view::npos) continue;
    // Tested before the key is compared: an overlong line refuses the rewrite even if it is the
    // one to be replaced, while an overlong line without a comma was just dropped.
    if (line.size() > static_cast<size_t>(kCfgLineChars)) return false;
    // No early exit, so duplicates of the key all go.
    if (line.substr(0, comma) == key) continue;
    // With a comma present, only the line "," is this short.
    if (line.size() < static_cast<size_t>(kMinimumLine)) continue;
    out->append(line);
    out->append(kLineEnd);
  }
  out->append(newLine);
  out->append(kLineEnd);
  // At most 20479 bytes, which leaves room for the zero in a buffer of kCfgFileBytes.
  return out->size() < static_cast<size_t>(kCfgFileBytes);
}

// The 8-bit path as a device path, whole or not at all.
bool WidePath(const char* path, std::u16string* wide) {
  if (!path || !*path || std::strlen(path) >= MAX_PATH) return false;
  WCHAR buffer[MAX_PATH];
  const int n = MultiByteToWideChar(CP_ACP, 0, path, -1, buffer, MAX_PATH);
  // The count includes the ending zero: 0 is a failed conversion, 1 an empty path.
  if (n <= 1) return false;
  wide->assign(buffer, static_cast<size_t>(n - 1));
  return true;
}

// The whole file, or an empty text when there is none; false when it
// cannot be read or is larger than the writer takes.
bool ReadWhole(const std::u16string& path, std::string* text) {
  std::vector<char> buffer(static_cast<size_t>(kCfgFileBytes));
  const int64_t got = kit::SmallFile_Read(path.c_str(), buffer.data(), buffer.size());
  if (got < 0) {
    // Fetched before anything else can change it. Only a missing file counts as empty; another
    // error, such as a missing folder, refuses the rewrite.
    const DWORD error = GetLastError();
    text->clear();
    return error == ERROR_FILE_NOT_FOUND;
  }
  if (got >= kCfgFileBytes) return false;  // no room for its zero: larger than taken
  text->assign(buffer.data(), static_cast<size_t>(got));
  return true;
}

}  // namespace

int32_t NavCore_WriteConfigKey(const char* key, const char* newLine, char* output,
                               const char* input) {
  if (!output) return -1;
  // Emptied before `input` is read, so the two must be separate buffers. A null `input` counts as
  // empty text.
  output[0] = '\0';
  if (!key || !newLine) return -1;
  std::string out;
  if (!RewriteKey(key, newLine, input ? input : "", &out)) return -1;
  std::memcpy(output, out.c_str(), out.size() + 1);
  return static_cast<int32_t>(out.size());
}

int32_t CfgFile_Rewrite(const char* path, const CfgKeyLine* keyLines, int32_t count) {
  if (!keyLines || count < 1) return -1;
  // All entries are checked before the file is touched, so one bad entry means that none is
  // written.
  for (int32_t i = 0; i < count; ++i)
    if (!KeyAcceptable(keyLines[i].key) || !LineAcceptable(keyLines[i].line)) return 0;
  std::u16string wide;
  if (!WidePath(path, &wide)) return 0;
  // Taken before the read and held through the read-back, so that two rewrites cannot start from
  // the same old text and lose one another's keys.
  kit::BusyGuard hold(&g_writerBusy, kBusyPollMs);
  std::string text;
  if (!ReadWhole(wide, &text) || text.find('\0') != std::string::npos) return 0;
  std::string next;
  // Each pass works on the last one's output: setting a to 3 in "a,1" and "b,2" leaves "b,2", then
  // "a,3". If a key is given twice, its last line wins.
  for (int32_t i = 0; i < count; ++i) {
    if (!RewriteKey(keyLines[i].key, keyLines[i].line, text, &next)) return 0;
    text.swap(next);
  }
  if (!kit::SmallFile_Replace(wide.c_str(), text.data(), text.size())) return 0;
  std::string back;
  // A file that has vanished reads as empty and fails the comparison, since the written text has
  // at least its header.
  return ReadWhole(wide, &back) && back == text ? 1 : 0;
}

int32_t NavCore_WriteConfigKeys(int32_t count, const char* keys, const char* lines,
                                const char* path) {
  if (!keys || !lines || count < 1) return -1;
  std::vector<CfgKeyLine> keyLines(static_cast<size_t>(count));
  for (int32_t i = 0; i < count; ++i) {
    const char* key = keys + static_cast<size_t>(i) * kCfgKeyEntry;
    const char* line = lines + static_cast<size_t>(i) * kCfgLineEntry;
    const size_t keyLength = strnlen(key, kCfgKeyEntry);
    const size_t lineLength = strnlen(line, kCfgLineEntry);
    if (keyLength == static_cast<size_t>(kCfgKeyEntry) ||
        lineLength == static_cast<size_t>(kCfgLineEntry))
      return 0;
    // The views point into the caller's arrays, which must stay unchanged until the call returns.
    keyLines[static_cast<size_t>(i)] = {std::string_view(key, keyLength),
                                        std::string_view(line, lineLength)};
  }
  return CfgFile_Rewrite(path, keyLines.data(), count);
}

CfgArrays* NavCore_CfgArraysAlloc(int32_t count) {
  if (count < 1) return nullptr;
  auto* arrays = static_cast<CfgArrays*>(std::calloc(1, sizeof(CfgArrays)));
  if (!arrays) return nullptr;
  arrays->keys = static_cast<char*>(std::calloc(static_cast<size_t>(count), kCfgKeyEntry));
  arrays->lines = static_cast<char*>(std::calloc(static_cast<size_t>(count), kCfgLineEntry));
  if (!arrays->keys || !arrays->lines) {
    // The record came zero-filled, so an array that was not allocated is null and can be freed as
    // such.
    NavCore_CfgArraysFree(arrays);
    return nullptr;
  }
  arrays->count = count;
  return arrays;
}

// Nothing here knows where the arrays end; the caller must count the entries.
void NavCore_CfgArraysNext(char** key, char** line) {
  if (key && *key) *key += kCfgKeyEntry;
  if (line && *line) *line += kCfgLineEntry;
}

void NavCore_CfgArraysFree(CfgArrays* arrays) {
  if (!arrays) return;
  std::free(arrays->keys);
  std::free(arrays->lines);
  std::free(arrays);
}
