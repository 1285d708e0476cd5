// The Huffman readers over arbitrary stretches: in memory into a caller's
// buffer and into an allocated one, and as a package member read in chunks.
// An input whose first byte is odd patches a valid stretch instead: each
// following 3 bytes are a 16-bit position and a byte to store there.
// Every input is also packed by the writer and must decode to itself.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "core/map/huffman.h"
#include "core/map/mem_pool.h"
#include "kit/pkg.h"
#include "platform/platform.h"
#include "tests/fuzz/fuzz_input.h"
#include "tools/lib/huffman_writer.h"

namespace {

constexpr size_t kCapacity = 1 << 20;  // the caller's buffers
constexpr uint32_t kAllocated = 1 << 16;  // the largest output allocated by the readers

std::string Template() {
  std::string raw;
  for (int i = 0; i < 3000; ++i) raw.push_back(static_cast<char>((i * i) % 37 + (i % 7 == 0 ? 200 : 0)));
  return tools::HuffmanPack(raw);
}

std::string StretchOf(const uint8_t* data, size_t size) {
  if (size == 0 || (data[0] & 1) == 0) return std::string(reinterpret_cast<const char*>(data), size);
  static const std::string base = Template();
  return fuzz::Patched(base, data, size);
}

uint32_t RawSizeOf(const std::string& s) {
  uint32_t v = 0;
  if (s.size() >= 4) std::memcpy(&v, s.data(), 4);
  return v;
}

void DecodeInMemory(const std::string& s) {
  static std::vector<uint8_t> buffer(kCapacity);
  const auto* in = reinterpret_cast<const uint8_t*>(s.data());
  uint8_t* cell = buffer.data();
  uint32_t raw = 0;
  Huff_DecodeBuffer(in, s.size(), &cell, buffer.size(), &raw);
  if (RawSizeOf(s) <= kAllocated) {
    uint8_t* out = nullptr;
    if (Huff_DecodeBuffer(in, s.size(), &out, 0, &raw)) std::free(out);
  }
}

void DecodeAsMember(const std::string& s) {
  // The input as a plain file (an archive of one entry).
  fuzz::WriteScratchFile("in.bin", s);
  kit::PkgArchive* archive = kit::Pkg_Open(nullptr, "\\in.bin", "rb");
  if (!archive) return;
  static std::vector<uint8_t> buffer(kCapacity);
  uint8_t* cell = buffer.data();
  uint32_t raw = 0;
  Huff_ReadMember(&archive, &cell, buffer.size(), &raw, 0, nullptr, nullptr);
  if (RawSizeOf(s) <= kAllocated) {
    kit::Pkg_Seek(archive, nullptr, -1, 0, 0);
    uint8_t* out = nullptr;
    if (Huff_ReadMember(&archive, &out, 0, &raw, 1, nullptr, nullptr)) {
      void* block = out;
      MemPool_Free(MemPool_Shared(), &block);
    }
  }
  kit::Pkg_Close(archive);
}

void RoundTrip(const uint8_t* data, size_t size) {
  const std::string raw(reinterpret_cast<const char*>(data), size);
  const std::string s = tools::HuffmanPack(raw);
  uint8_t* out = nullptr;
  uint32_t n = 0;
  bool ok = Huff_DecodeBuffer(reinterpret_cast<const uint8_t*>(s.data()), s.size(), &out, 0, &n);
  if (ok != !raw.empty() || n != raw.size() || (ok && std::memcmp(out, raw.data(), n) != 0))
    std::abort();
  std::free(out);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  MemPool_Init();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string s = StretchOf(data, size);
  DecodeInMemory(s);
  DecodeAsMember(s);
  RoundTrip(data, size);
  return 0;
}
