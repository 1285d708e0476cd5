/*
 * Turns a list of clip names into one run of PCM samples, read from WAV clips in a voice package
 * or loose beside it. Folder and name are checked before a path is composed, the path is opened
 * through the package reader, and the parser then works on whichever entry is current, so an open
 * must come before a parse. The probe finds the format of a voice, and gathering takes only clips
 * of the format it is given. The caller's archive pointer is replaced at every open and is not
 * closed here, so closing it stays with the caller.
 */
#include "core/guide/voice_clip.h"

#include <cstring>
#include <initializer_list>
#include <limits>

#include "kit/le_bytes.h"

namespace guide {
namespace {

constexpr uint32_t kRiffHeaderBytes = 12;  // "RIFF", the size, "WAVE"
constexpr uint32_t kChunkHeaderBytes = 8;  // the chunk's name and its size
constexpr uint32_t kPcmFormatBytes = 16;   // the PCM part of a format chunk
constexpr uint16_t kPcmTag = 1;
constexpr uint32_t kMaxRate = 192000;
constexpr char kClipExtension[] = ".wav";

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

// A ".." folder anywhere in a path.
bool HasParentStep(const char* path) {
  const char* part = path;
  for (const char* p = path;; ++p) {
    // The terminator ends a part just as a separator does, so a trailing ".." is caught as well.
    // Only a whole part counts: "a..b" passes, "a/../b" does not.
    if (*p == 0 || IsSeparator(*p)) {
      if (p - part == 2 && part[0] == '.' && part[1] == '.') return true;
      if (*p == 0) return false;
      part = p + 1;
    }
  }
}

bool FolderOk(const char* folder) {
  // A comma would be read as the start of the entry name in a packaged path.
  return folder && !std::strchr(folder, ',') && !HasParentStep(folder);
}

// Stricter than the folder test: a clip name is a single part, so separators and any ".." are
// refused, as is the character that parts names in a clip list.
bool NameOk(const char* name) {
  if (!name || !*name || std::strstr(name, "..")) return false;
  for (const char* p = name; *p; ++p)
    if (IsSeparator(*p) || *p == ',' || *p == kClipSeparator) return false;
  return true;
}

// Joins the parts into `out` when they fit with the terminator; else empties it.
bool Join(char (&out)[kVoicePathSize], std::initializer_list<const char*> parts) {
  size_t length = 0;
  for (const char* part : parts) {
    const size_t n = strnlen(part, kVoicePathSize);
    // `length` stays below kVoicePathSize, so the subtraction cannot wrap, and refusing n equal to
    // the room left keeps a byte for the terminator.
    if (n >= kVoicePathSize - length) {
      out[0] = 0;
      return false;
    }
    std::memcpy(out + length, part, n);
    length += n;
  }
  out[length] = 0;
  return true;
}

// Reads `count` bytes at `offset` of the current entry; false when they are not all there.
bool ReadAt(kit::PkgArchive* archive, uint32_t offset, uint8_t* buffer, uint32_t count) {
  const auto at = static_cast<int32_t>(offset);
  return kit::Pkg_Seek(archive, nullptr, -1, at, 0) == at &&
         kit::Pkg_Read(archive, nullptr, -1, buffer, static_cast<int32_t>(count)) ==
             static_cast<int32_t>(count);
}

bool OpenPath(kit::PkgArchive** archive, const char* path) {
  *archive = kit::Pkg_Open(*archive, path, "rb");
  // An archive alone is not enough: without a current entry there is nothing to read.
  return *archive && (*archive)->current >= 0;
}

bool Supported(const ClipFormat& f) {
  return (f.channels == 1 || f.channels == 2) && (f.bits == 8 || f.bits == 16) && f.rate >= 1 &&
         f.rate <= kMaxRate;
}

}  // namespace

bool VoiceFolder_Compose(char (&out)[kVoicePathSize], const char* installFolder,
                         const char* voiceFolderName) {
  out[0] = 0;
  if (!FolderOk(installFolder) || !FolderOk(voiceFolderName)) return false;
  // No separator is put between the parts, so each folder must bring its own at the end.
  return Join(out, {installFolder, voiceFolderName});
}

bool VoiceClip_Path(char (&out)[kVoicePathSize], const char* folder, const char* name,
                    ClipPlace place) {
  out[0] = 0;
  if (!FolderOk(folder) || !NameOk(name)) return false;
  if (place == ClipPlace::Packaged) return Join(out, {folder, kVoicePackage, ",", name, kClipExtension});
  return Join(out, {folder, name, kClipExtension});
}

bool VoiceClip_Open(kit::PkgArchive** archive, const char* folder, const char* name,
                    ClipPlace place) {
  char path[kVoicePathSize];
  return VoiceClip_Path(path, folder, name, place) && OpenPath(archive, path);
}

// Walks the chunks until the samples are found. `info` is written only when the result is Ok.
ClipStatus VoiceClip_Parse(kit::PkgArchive* archive, ClipInfo* info) {
  if (!archive || archive->current < 0 || archive->current >= archive->entryCount)
    return ClipStatus::NotWave;
  // Offsets within the clip go through the reader's signed seek.
  const uint64_t size = archive->entries[archive->current].size;
  // The upper bound lets every offset inside the clip survive the cast to a signed 32-bit seek
  // position.
  if (size < kRiffHeaderBytes || size > static_cast<uint64_t>(std::numeric_limits<int32_t>::max()))
    return ClipStatus::NotWave;
  uint8_t head[kRiffHeaderBytes];
  if (!ReadAt(archive, 0, head, sizeof head) || std::memcmp(head, "RIFF", 4) != 0 ||
      std::memcmp(head + 8, "WAVE", 4) != 0)
    return ClipStatus::NotWave;
  // The RIFF size is not trusted: chunks are bounded by the entry's size.
  bool haveFormat = false;
  ClipFormat format{};
  for (uint64_t at = kRiffHeaderBytes; size - at >= kChunkHeaderBytes;) {
    uint8_t chunk[kChunkHeaderBytes];
    if (!ReadAt(archive, static_cast<uint32_t>(at), chunk, sizeof chunk)) return ClipStatus::NotWave;
    // Held in 64 bits so that adding a length near 4 GB to an offset does not wrap.
    const uint64_t length = kit::LoadLeU32(chunk + 4);
    const uint64_t body = at + kChunkHeaderBytes;
    const uint64_t held = size - body;
    if (std::memcmp(chunk, "fmt ", 4) == 0) {
      uint8_t pcm[kPcmFormatBytes];
      // A format chunk may be longer than 16 bytes. Only its first 16 are read, and the step at
      // the end of the loop passes over the rest.
      if (length < kPcmFormatBytes || length > held ||
          !ReadAt(archive, static_cast<uint32_t>(body), pcm, sizeof pcm) ||
          kit::LoadLeU16(pcm) != kPcmTag)
        return ClipStatus::NotPcm;
      format = ClipFormat{kit::LoadLeU16(pcm + 2), kit::LoadLeU32(pcm + 4), kit::LoadLeU16(pcm + 14)};
      // Refusing odd formats here means the frame size used as a divisor below comes from 1 or 2
      // channels of 8 or 16 bits.
      if (!Supported(format)) return ClipStatus::Unsupported;
      haveFormat = true;
    } else if (std::memcmp(chunk, "data", 4) == 0) {
      // Without the format the samples cannot be cut into frames, so the format chunk has to come
      // first.
      if (!haveFormat) return ClipStatus::NotPcm;
      // A data chunk longer than the clip (a stream written before its
      // length was known) holds what the clip has.
      uint64_t bytes = length < held ? length : held;
      // Drops a partial last frame, which would shift the samples of every clip joined after it.
      // With 4-byte frames, 1003 bytes become 1000.
      bytes -= bytes % format.FrameBytes();
      *info = ClipInfo{format, static_cast<uint32_t>(body), static_cast<uint32_t>(bytes)};
      return ClipStatus::Ok;
    }
    if (length > held) break;  // a chunk running past the clip's end ends it
    // Chunks start at even distances, so an odd length is followed by one padding byte: a body at
    // 20 with length 5 puts the next header at 26.
    at = body + length + (length & 1);
  }
  return haveFormat ? ClipStatus::NoData : ClipStatus::NotPcm;
}

// Tries both packaged names before the loose ones and takes the first clip that parses. When none
// does, `format` is left as it was. Either way the archive stays on the last clip opened.
bool VoiceClip_ProbeFormat(kit::PkgArchive** archive, const char* folder, ClipFormat* format) {
  static constexpr struct {
    ClipPlace place;
    const char* name;
  } kProbes[] = {{ClipPlace::Packaged, "zw000"},
                 {ClipPlace::Packaged, "Test"},
                 {ClipPlace::Loose, "zw000"},
                 {ClipPlace::Loose, "Test"}};
  for (const auto& probe : kProbes) {
    ClipInfo info{};
    if (VoiceClip_Open(archive, folder, probe.name, probe.place) &&
        VoiceClip_Parse(*archive, &info) == ClipStatus::Ok) {
      *format = info.format;
      return true;
    }
  }
  return false;
}

// A clip that cannot be used is counted by its reason and passed over, so one bad name does not
// silence the rest of the list. `buffer` must hold `capacity` bytes.
ClipGathering VoiceClip_Gather(kit::PkgArchive** archive, const char* folder, const char* list,
                               const ClipFormat& format, uint8_t* buffer, uint32_t capacity) {
  ClipGathering g;
  char names[kClipListMax + 1] = {};
  // Works on a copy because the separators are overwritten below. The array has one zero byte more
  // than is ever copied, so a list cut at kClipListMax is still terminated.
  if (list) std::memcpy(names, list, strnlen(list, kClipListMax));
  for (char* name = names; *name;) {
    char* end = std::strchr(name, kClipSeparator);
    char* next = end ? end + 1 : name + std::strlen(name);
    if (end) *end = 0;
    // Two separators in a row, or one at the start, give an empty name, which is skipped without
    // being counted.
    if (*name) {
      char packaged[kVoicePathSize], loose[kVoicePathSize];
      const bool canPackage = VoiceClip_Path(packaged, folder, name, ClipPlace::Packaged);
      const bool canLoose = VoiceClip_Path(loose, folder, name, ClipPlace::Loose);
      ClipInfo info{};
      // A name is refused only when neither path can be composed. If just one fits, that place
      // alone is tried, and the packaged clip is preferred when both do.
      if (!canPackage && !canLoose) {
        ++g.refused;
      } else if (!(canPackage && OpenPath(archive, packaged)) &&
                 !(canLoose && OpenPath(archive, loose))) {
        ++g.missing;
      } else if (VoiceClip_Parse(*archive, &info) != ClipStatus::Ok) {
        ++g.broken;
      } else if (!(info.format == format)) {
        // The samples are joined as raw bytes under a single format, so a clip with another rate
        // or width would play as noise or at the wrong pitch.
        ++g.unlike;
      } else if (info.dataBytes > capacity - g.bytes) {
        // Only this clip is left out. A shorter one later in the list may still fit in the room
        // that remains.
        ++g.tooLong;
      } else if (!ReadAt(*archive, info.dataAt, buffer + g.bytes, info.dataBytes)) {
        // `g.bytes` has not moved, so whatever a failed read left in the buffer is overwritten by
        // the next clip or lies past the counted end.
        ++g.broken;
      } else {
        g.bytes += info.dataBytes;
        ++g.gathered;
      }
    }
    name = next;
  }
  return g;
}

}  // namespace guide
