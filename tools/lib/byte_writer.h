// Little-endian byte images for the writers: fields appended or patched at
// fixed offsets, exactly as the formats lay them out.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

namespace tools {

class ByteWriter {
 public:
  void U8(uint8_t v) { bytes_.push_back(static_cast<char>(v)); }
  void U16(uint16_t v) {
    U8(static_cast<uint8_t>(v));
    U8(static_cast<uint8_t>(v >> 8));
  }
  void U32(uint32_t v) {
    U16(static_cast<uint16_t>(v));
    U16(static_cast<uint16_t>(v >> 16));
  }
  void I32(int32_t v) { U32(static_cast<uint32_t>(v)); }
  void F32(float v) {
    uint32_t u;
    std::memcpy(&u, &v, 4);
    U32(u);
  }
  void Bytes(std::string_view b) { bytes_.append(b); }
  // A text in a fixed field, zero-padded (cut to the field when longer).
  void Text(std::string_view s, size_t field) {
    std::string f(field, '\0');
    std::memcpy(f.data(), s.data(), s.size() < field ? s.size() : field);
    bytes_.append(f);
  }
  void Zeros(size_t n) { bytes_.append(n, '\0'); }
  void PatchU32(size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) bytes_[at + i] = static_cast<char>(v >> (8 * i));
  }
  size_t size() const { return bytes_.size(); }
  const std::string& bytes() const { return bytes_; }
  std::string& bytes() { return bytes_; }

 private:
  std::string bytes_;
};

}  // namespace tools
