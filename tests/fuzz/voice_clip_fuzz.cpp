// The voice clip reader over arbitrary clip files: the format probe and a
// clip list gathered into a small buffer, the clip found loose in the voice
// folder. An input whose first byte is odd patches a valid clip instead:
// each following 3 bytes are a 16-bit position and a byte to store there.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "core/guide/voice_clip.h"
#include "platform/platform.h"
#include "tests/fuzz/fuzz_input.h"
#include "tools/lib/wave_file.h"

namespace {

std::string Template() {
  tools::PcmSamples s{1, 22050, 16, std::string(400, '\x11')};
  return tools::VoiceClip_File(s, "Test", "fuzz");
}

std::string FileOf(const uint8_t* data, size_t size) {
  if (size == 0 || (data[0] & 1) == 0) return std::string(reinterpret_cast<const char*>(data), size);
  static const std::string base = Template();
  return fuzz::Patched(base, data, size);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::WriteScratchFile("Test.wav", FileOf(data, size));
  kit::PkgArchive* archive = nullptr;
  guide::ClipFormat format{1, 22050, 16};
  guide::VoiceClip_ProbeFormat(&archive, "\\", &format);
  std::vector<uint8_t> buffer(2048);
  guide::VoiceClip_Gather(&archive, "\\", "Test`Test`", format, buffer.data(),
                          static_cast<uint32_t>(buffer.size()));
  kit::Pkg_Close(archive);
  return 0;
}
