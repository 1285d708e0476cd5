// Shared set-up of the code-page tests: tables loaded from "MapCodePage.T"
// files our writer builds, and reference conversions by outside programs.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>

#include "kit/code_page.h"
#include "kit/code_page_file.h"
#include "tests/support/test_support.h"
#include "tools/lib/code_page_writer.h"

namespace cptest {

// A CodePageTable freed at the end of the scope.
struct Table {
  kit::CodePageTable* t = kit::CodePageTable_Create();
  ~Table() { kit::CodePageTable_Destroy(t); }
  Table() = default;
  Table(const Table&) = delete;
  Table& operator=(const Table&) = delete;
};

// Saves the file as "\MapCodePage.T" under the device root and loads it.
inline int32_t Load(const test::DeviceRoot& root, kit::CodePageTable* table,
                    const tools::CodePageFileWriter& file, int32_t codePage, int32_t variant = 0) {
  test::WriteHostFile(root.Host("MapCodePage.T"), file.Build());
  return kit::CodePage_LoadTables(table, "\\MapCodePage.T", codePage, variant);
}

// A table with a map of no byte lines: enough for code page 936.
inline int32_t LoadEmptyMap(const test::DeviceRoot& root, kit::CodePageTable* table,
                            int32_t codePage) {
  return Load(root, table, tools::CodePageFileWriter(), codePage);
}

inline bool HaveProgram(const std::string& name) {
  return std::system(("command -v " + name + " >/dev/null 2>&1").c_str()) == 0;
}

// The standard output of a command fed `input`; nothing when it fails.
inline std::optional<std::string> RunFilter(const test::DeviceRoot& root,
                                            const std::string& command,
                                            const std::string& input) {
  std::string in = root.Host("filter-input");
  test::WriteHostFile(in, input);
  FILE* p = popen((command + " < '" + in + "'").c_str(), "r");
  if (!p) return std::nullopt;
  std::string out;
  char buf[65536];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
  if (pclose(p) != 0) return std::nullopt;
  return out;
}

inline std::u16string FromUtf16Le(const std::string& bytes) {
  std::u16string s;
  for (size_t i = 0; i + 1 < bytes.size(); i += 2) {
    s.push_back(static_cast<char16_t>(static_cast<unsigned char>(bytes[i]) |
                                      static_cast<unsigned char>(bytes[i + 1]) << 8));
  }
  return s;
}

}  // namespace cptest
