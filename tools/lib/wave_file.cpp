/*
 * Writes voice clips as RIFF files whose samples start at a fixed byte, reads plain PCM wave files
 * chunk by chunk, and cuts the quiet ends of 16-bit mono samples. PcmSamples carries the data
 * between these steps, and PcmOk checks it in both the writer and the reader, which keeps the
 * frame size they divide by from being zero. Trimming is a separate step that neither of them
 * calls.
 */
#include "tools/lib/wave_file.h"

#include <cstdlib>
#include <stdexcept>


namespace tools {
namespace {

constexpr uint32_t kFormatChunk = 16;
constexpr uint32_t kNameItem = 42;     // kVoiceClipNameMax and a terminator
constexpr uint32_t kCommentItem = 44;  // kVoiceClipCommentMax and a terminator
constexpr uint32_t kNameList = 4 + 8 + kNameItem;
constexpr uint32_t kCommentList = 4 + 8 + kCommentItem;

bool PcmOk(const PcmSamples& s) {
  return (s.channels == 1 || s.channels == 2) && (s.bits == 8 || s.bits == 16) && s.rate > 0;
}

uint32_t Le32(const std::string& b, size_t at) {
  // Each char goes through uint8_t first: where char is signed, a byte of 0x80 or more would
  // otherwise widen with its upper bits set and spoil the OR.
  return static_cast<uint32_t>(static_cast<uint8_t>(b[at])) |
         static_cast<uint32_t>(static_cast<uint8_t>(b[at + 1])) << 8 |
         static_cast<uint32_t>(static_cast<uint8_t>(b[at + 2])) << 16 |
         static_cast<uint32_t>(static_cast<uint8_t>(b[at + 3])) << 24;
}

uint16_t Le16(const std::string& b, size_t at) {
  return static_cast<uint16_t>(static_cast<uint8_t>(b[at]) | static_cast<uint8_t>(b[at + 1]) << 8);
}

// The 16 bits are read as signed and returned as int, so that std::abs of the lowest sample,
// -32768, still has a value.
int Sample16(const std::string& data, size_t frame) {
  return static_cast<int16_t>(Le16(data, 2 * frame));
}

void InfoList(ByteWriter& w, const char* item, const std::string& text, uint32_t itemSize) {
  w.Bytes("LIST");
  w.U32(4 + 8 + itemSize);
  w.Bytes("INFO");
  w.Bytes(item);
  w.U32(itemSize);
  w.Text(text.substr(0, itemSize - 1), itemSize);
}

}  // namespace

std::string VoiceClip_File(const PcmSamples& samples, const std::string& name,
                           const std::string& comment) {
  if (name.size() > kVoiceClipNameMax) throw std::invalid_argument("clip name too long: " + name);
  // PcmOk has to come first: with 0 channels or 0 bits the frame size is 0 and the remainder would
  // divide by zero.
  if (!PcmOk(samples) || samples.data.size() % samples.FrameBytes() != 0)
    throw std::invalid_argument("clip " + name + ": not whole frames of 8- or 16-bit PCM");
  const uint32_t bytes = static_cast<uint32_t>(samples.data.size());
  const uint32_t pad = bytes & 1;
  ByteWriter w;
  w.Bytes("RIFF");
  // RIFF sizes leave out the 8 bytes of their own tag and length. Three samples of 8-bit mono give
  // a pad of 1, a size of 162 + 3 + 1 = 166 and a file of 174 bytes.
  w.U32(static_cast<uint32_t>(kVoiceClipOverhead - 8 + bytes + pad));
  w.Bytes("WAVE");
  Wave_PutFormatChunk(w, samples.channels, samples.rate, samples.bits);
  InfoList(w, "INAM", name, kNameItem);
  w.Bytes("data");
  w.U32(bytes);
  if (w.size() != kVoiceClipDataAt) throw std::logic_error("voice clip header");
  w.Bytes(samples.data);
  w.Zeros(pad);
  InfoList(w, "ICMT", comment, kCommentItem);
  static_assert(8 + kNameList + 8 + kCommentList + 12 + 8 + kFormatChunk + 8 == kVoiceClipOverhead);
  return w.bytes();
}

void Wave_PutFormatChunk(ByteWriter& w, uint16_t channels, uint32_t rate, uint16_t bits) {
  const uint32_t frameBytes = uint32_t{channels} * bits / 8;
  w.Bytes("fmt ");
  w.U32(kFormatChunk);
  w.U16(1);  // PCM
  w.U16(channels);
  w.U32(rate);
  w.U32(rate * frameBytes);
  w.U16(static_cast<uint16_t>(frameBytes));
  w.U16(bits);
}

bool Wave_Read(const std::string& file, PcmSamples* samples, std::string* error) {
  auto fail = [&](const std::string& why) {
    *error = why;
    return false;
  };
  if (file.size() < 12 || file.compare(0, 4, "RIFF") != 0 || file.compare(8, 4, "WAVE") != 0)
    return fail("not a RIFF WAVE file");
  bool haveFormat = false;
  for (size_t at = 12; file.size() - at >= 8;) {
    const size_t length = Le32(file, at + 4);
    const size_t body = at + 8, held = file.size() - body;
    if (file.compare(at, 4, "fmt ") == 0) {
      if (length < kFormatChunk || length > held || Le16(file, body) != 1)
        return fail("the format is not PCM");
      samples->channels = Le16(file, body + 2);
      samples->rate = Le32(file, body + 4);
      samples->bits = Le16(file, body + 14);
      if (!PcmOk(*samples)) return fail("not 1-2 channels of 8 or 16 bits");
      haveFormat = true;
    } else if (file.compare(at, 4, "data") == 0) {
      if (!haveFormat) return fail("samples before the format");
      size_t bytes = length < held ? length : held;
      // Drops a torn frame at the end: with 1001 bytes of 16-bit stereo, 1001 % 4 = 1 leaves 1000.
      bytes -= bytes % samples->FrameBytes();
      samples->data = file.substr(body, bytes);
      return true;
    }
    if (length > held) break;
    at = body + length + (length & 1);
  }
  return fail(haveFormat ? "no samples" : "no format");
}

void Wave_TrimQuiet(PcmSamples* samples, int threshold, size_t leadFrames, size_t tailFrames) {
  if (samples->channels != 1 || samples->bits != 16) return;
  const size_t frames = samples->Frames();
  size_t first = 0, last = frames;
  while (first < frames && std::abs(Sample16(samples->data, first)) <= threshold) ++first;
  if (first == frames) return;
  while (last > first && std::abs(Sample16(samples->data, last - 1)) <= threshold) --last;
  // Compared before subtracting because the values are unsigned: with 300 lead frames a sound at
  // frame 1000 starts the cut at 700, and one at 100 starts it at 0 instead of wrapping round.
  first = first > leadFrames ? first - leadFrames : 0;
  last = frames - last > tailFrames ? last + tailFrames : frames;
  samples->data = samples->data.substr(2 * first, 2 * (last - first));
}

}  // namespace tools
