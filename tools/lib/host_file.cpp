/*
 * Reads whole files into memory and replaces files by way of a temporary neighbour. Reading
 * reports failure through its result and a message, saving through an exception.
 */
#include "tools/lib/host_file.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <stdexcept>
#include <system_error>

namespace tools {

bool ReadHostFile(const std::string& path, std::string* bytes, std::string* error) {
  std::error_code ec;
  // Opening a folder for reading can succeed on Linux and fail only at the first read, so it is
  // checked first.
  if (std::filesystem::is_directory(path, ec)) {
    *error = "is a folder";
    return false;
  }
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) {
    *error = std::strerror(errno);
    return false;
  }
  bytes->clear();
  char buffer[1 << 16];
  size_t n = 0;
  while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) bytes->append(buffer, n);
  const bool failed = std::ferror(f) != 0;
  // Kept before closing, which may overwrite errno.
  const int code = errno;
  std::fclose(f);
  if (failed) *error = std::strerror(code);
  return !failed;
}

void SaveReplacing(const std::string& path, const std::string& bytes) {
  const std::string temporary = path + ".tmp";
  std::FILE* f = std::fopen(temporary.c_str(), "wb");
  if (!f) throw std::runtime_error("cannot write " + path + ": " + std::strerror(errno));
  const bool written = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  const int writeCode = errno;
  // Buffered bytes may reach the disk only here, so a failed close counts as a failed write and
  // the old file stays untouched.
  const bool closed = std::fclose(f) == 0;
  const int closeCode = errno;
  std::error_code ec;
  if (!written || !closed) {
    std::filesystem::remove(temporary, ec);
    throw std::runtime_error("cannot write " + path + ": " +
                             std::strerror(!written ? writeCode : closeCode));
  }
  std::filesystem::rename(temporary, path, ec);
  if (ec) {
    // Copied first, because the removal below reuses `ec`.
    const std::string why = ec.message();
    std::filesystem::remove(temporary, ec);
    throw std::runtime_error("cannot write " + path + ": " + why);
  }
}

}  // namespace tools
