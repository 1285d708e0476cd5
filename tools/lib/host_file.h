// Whole files of the host for the commands: reading one that is a folder or
// cannot be read is an error with its reason (never an exception that ends
// the command), and a save that replaces a file writes a temporary file
// beside it and renames it over the old one, leaving no temporary file when
// any step fails.
#pragma once

#include <string>

namespace tools {

// The bytes of the file; false with the reason ("is a folder", the system's
// message) when it cannot be read whole.
bool ReadHostFile(const std::string& path, std::string* bytes, std::string* error);
// Writes "<path>.tmp" and renames it to `path`; throws std::runtime_error
// naming the file when that fails, with the temporary file removed.
void SaveReplacing(const std::string& path, const std::string& bytes);

}  // namespace tools
