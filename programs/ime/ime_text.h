// The program's 8-bit texts (code page 936: layout names, paths, the
// candidates' face name) as UTF-16 and back, and small files read by an
// 8-bit path.
//
// Threads: any; no state.
#pragma once

#include <cstddef>
#include <string>

namespace ime {

std::u16string ImeText_Wide(const std::string& text);
std::string ImeText_Narrow(const std::u16string& text);
// The file's first bytes, at most `capacity`; empty when it does not open.
std::string ImeText_ReadFile(const std::string& path, size_t capacity);

}  // namespace ime
