// The shared block "RoavelImeState" as the program writes it: where its
// fields lie (ime_api.h has the two the dialog library uses), the writers
// of its little-endian integers, texts and rectangles, the mapping made and
// released, and the strokes, candidates and layout published into it.
//
// Threads: the window thread maps, releases and publishes the layout; the
// strokes and candidates are published by whichever thread holds the
// context's `penLock` (the window thread or the pen-up thread).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/platform.h"
#include "programs/ime/ime_api.h"
#include "programs/ime/ime_context.h"

namespace ime {

// Where the fields lie in the block.
struct BlockAt {
  static constexpr size_t kWindowX = 20, kWindowY = 24, kWindowW = 28, kWindowH = 32;
  static constexpr size_t kKeyCount = 36, kFocus = 40, kKeys = 44, kKeySize = 24;
  static constexpr size_t kSwitchCount = 3116, kSwitches = 3120, kSwitchSize = 24;
  static constexpr size_t kCommandCount = 3312, kCommands = 3316, kCommandSize = 12;
  static constexpr size_t kPenWindow = 3508, kRequest = 3512, kPoints = 3528;
  static constexpr size_t kCandidateCount = 19152, kCandidates = 19156, kCurrent = 19188;
  static constexpr size_t kPenRect = 19192, kCharsetAlc = 19208, kWaitTime = 19212;
  static constexpr size_t kPenColor = 19216, kPenWidth = 19220, kHzRect = 19224;
  static constexpr size_t kHzHeight = 19240, kHzWeight = 19244, kHzColor = 19248, kHzCurColor = 19252;
  static constexpr size_t kHzStart = 19256, kHzSum = 19264, kHzCell = 19272, kHzCharSet = 19280;
  static constexpr size_t kHzFace = 19281, kDicPath = 19313, kMinMoveX = 19444, kMinMoveY = 19448;
  static constexpr size_t kLoadedName = 19456, kFrameColour = 19508;
  static constexpr size_t kPenAreaFirst = 3508, kPenAreaEnd = 19452;
};
static_assert(BlockAt::kPoints + 4 * kMaxPoints == kPointCountAt);

void ImeBlock_Put32(ImeContext* context, size_t at, int64_t value);
void ImeBlock_PutText(ImeContext* context, size_t at, size_t field, const std::string& text);
// A text field the dialog library writes: at most field - 1 characters,
// whatever it holds after them.
std::string ImeBlock_Text(const ImeContext* context, size_t at, size_t field);

// The block mapped and zero-filled (a block of the program's own when the
// mapping cannot be made); the caller holds the one-instance lock already,
// so a second start never zeroes the block of the one that runs.
void ImeBlock_Map(ImeContext* context);
void ImeBlock_Unmap(ImeContext* context);

// `penLock` held: the strokes and the candidates as the dialog library sees them.
void ImeBlock_PublishPen(ImeContext* context);
// The loaded layout: the window's place and size, the keys, the switch and
// command keys, the pad's settings and the layout's name.
void ImeBlock_PublishLayout(ImeContext* context);

}  // namespace ime
