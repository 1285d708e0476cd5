/*
 * Keeps the program's state in the block as little-endian fields at fixed offsets, so a reader in
 * another process needs no pointer or C++ type of this one. ImeBlock_Map comes first, because the
 * writers store through `block` without testing it, and ImeBlock_Unmap ends their use. In between,
 * the two publishers copy one way, from the context into the block; ImeBlock_Text is the function
 * that takes data out.
 */
#include "programs/ime/ime_block.h"

#include <algorithm>
#include <cstring>

#include "kit/le_bytes.h"

namespace ime {
namespace {

void Put16(ImeContext* c, size_t at, int32_t v) { kit::StoreLeU16(c->block + at, static_cast<uint16_t>(v)); }

void PutRect(ImeContext* c, size_t at, const RECT& r) {
  ImeBlock_Put32(c, at, r.left);
  ImeBlock_Put32(c, at + 4, r.top);
  ImeBlock_Put32(c, at + 8, r.right);
  ImeBlock_Put32(c, at + 12, r.bottom);
}

}  // namespace

// Keeps the low 32 bits, so counts, signed coordinates and colours share one writer; -1 is stored
// as 0xFFFFFFFF.
void ImeBlock_Put32(ImeContext* c, size_t at, int64_t v) {
  kit::StoreLeU32(c->block + at, static_cast<uint32_t>(v));
}

// Clearing the whole field first removes the tail of a longer earlier text and supplies the
// terminator: in a field of 16, a text of 20 characters is cut to 15 and the last byte stays 0.
// `field` must be at least 1.
void ImeBlock_PutText(ImeContext* c, size_t at, size_t field, const std::string& s) {
  std::memset(c->block + at, 0, field);
  std::memcpy(c->block + at, s.data(), std::min(s.size(), field - 1));
}

// The bounded scan stops inside the field even when the other process left no zero byte in it.
std::string ImeBlock_Text(const ImeContext* c, size_t at, size_t field) {
  const char* p = reinterpret_cast<const char*>(c->block + at);
  return std::string(p, strnlen(p, field - 1));
}

void ImeBlock_Map(ImeContext* c) {
  c->mapping = CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0,
                                  static_cast<DWORD>(kStateSize), StateName().c_str());
  if (c->mapping) c->block = static_cast<uint8_t*>(MapViewOfFile(c->mapping, FILE_MAP_WRITE, 0, 0, kStateSize));
  // The fallback lets the writers work unchanged on memory the context owns, which no other
  // process sees. `mapping` stays null, which tells ImeBlock_Unmap that there is no view to
  // release.
  if (!c->block) {
    if (c->mapping) CloseHandle(c->mapping);
    c->mapping = nullptr;
    c->localBlock.assign(kStateSize, 0);
    c->block = c->localBlock.data();
  }
  // A mapping of this name that another process still holds open is reopened with its old
  // contents, so fresh zero pages cannot be relied on.
  std::memset(c->block, 0, kStateSize);
}

void ImeBlock_Unmap(ImeContext* c) {
  if (c->mapping) {
    UnmapViewOfFile(c->block);
    CloseHandle(c->mapping);
  }
  c->block = nullptr;
  c->mapping = nullptr;
}

void ImeBlock_PublishPen(ImeContext* c) {
  // Copies the whole array whatever the count, so values past `pointCount` may belong to earlier
  // strokes. Value i lies at 3528 + 2i, value 4 at 3536.
  for (int i = 0; i < 2 * kMaxPoints; ++i) Put16(c, BlockAt::kPoints + 2 * static_cast<size_t>(i), c->points[i]);
  ImeBlock_Put32(c, kPointCountAt, c->pointCount);
  ImeBlock_Put32(c, BlockAt::kCandidateCount, c->candidateCount);
  for (int i = 0; i < hwr::kMaxCandidates; ++i)
    Put16(c, BlockAt::kCandidates + 2 * static_cast<size_t>(i), c->candidates[i]);
  ImeBlock_Put32(c, BlockAt::kCurrent, c->current);
}

void ImeBlock_PublishLayout(ImeContext* c) {
  const Layout& l = c->layout;
  ImeBlock_Put32(c, BlockAt::kWindowX, l.x);
  ImeBlock_Put32(c, BlockAt::kWindowY, l.y);
  ImeBlock_Put32(c, BlockAt::kWindowW, c->keyboard.width);
  ImeBlock_Put32(c, BlockAt::kWindowH, c->keyboard.height);
  ImeBlock_Put32(c, BlockAt::kKeyCount, static_cast<int64_t>(l.keys.size()));
  ImeBlock_Put32(c, BlockAt::kFocus, c->focus);
  // Key 2 starts at 44 + 24 * 2 = 92, its rectangle at 96 and its code at 112. Records beyond the
  // count keep what a longer layout left there, so a reader must go by the count. There is room
  // for 128 keys before the switch count at 3116.
  for (size_t i = 0; i < l.keys.size(); ++i) {
    const size_t at = BlockAt::kKeys + BlockAt::kKeySize * i;
    Put16(c, at, l.keys[i].switchIndex);
    Put16(c, at + 2, l.keys[i].commandIndex);
    PutRect(c, at + 4, l.keys[i].rect);
    Put16(c, at + 20, l.keys[i].code);
    Put16(c, at + 22, 0);
  }
  ImeBlock_Put32(c, BlockAt::kSwitchCount, static_cast<int64_t>(l.switches.size()));
  for (size_t i = 0; i < l.switches.size(); ++i) {
    const size_t at = BlockAt::kSwitches + BlockAt::kSwitchSize * i;
    ImeBlock_PutText(c, at, 16, l.switches[i].suffix);
    ImeBlock_Put32(c, at + 16, 0);  // pointers do not cross processes
    ImeBlock_Put32(c, at + 20, 0);
  }
  ImeBlock_Put32(c, BlockAt::kCommandCount, static_cast<int64_t>(l.commands.size()));
  for (size_t i = 0; i < l.commands.size(); ++i) {
    const size_t at = BlockAt::kCommands + BlockAt::kCommandSize * i;
    ImeBlock_Put32(c, at, l.commands[i].first);
    ImeBlock_Put32(c, at + 4, l.commands[i].second);
    ImeBlock_Put32(c, at + 8, 0);
  }
  const PenSettings& p = l.pen;
  // The first two fields of hwr::Request, the number wanted and the class flags; its pointers are
  // not published.
  ImeBlock_Put32(c, BlockAt::kRequest, hwr::kMaxCandidates);
  ImeBlock_Put32(c, BlockAt::kRequest + 4, p.charsetAlc);
  PutRect(c, BlockAt::kPenRect, p.rect);
  ImeBlock_Put32(c, BlockAt::kCharsetAlc, p.charsetAlc);
  ImeBlock_Put32(c, BlockAt::kWaitTime, p.waitTime);
  ImeBlock_Put32(c, BlockAt::kPenColor, p.color);
  ImeBlock_Put32(c, BlockAt::kPenWidth, p.width);
  PutRect(c, BlockAt::kHzRect, p.hzRect);
  ImeBlock_Put32(c, BlockAt::kHzHeight, p.hzHeight);
  ImeBlock_Put32(c, BlockAt::kHzWeight, p.hzWeight);
  ImeBlock_Put32(c, BlockAt::kHzColor, p.hzColor);
  ImeBlock_Put32(c, BlockAt::kHzCurColor, p.hzCurColor);
  ImeBlock_Put32(c, BlockAt::kHzStart, p.hzStart.x);
  ImeBlock_Put32(c, BlockAt::kHzStart + 4, p.hzStart.y);
  ImeBlock_Put32(c, BlockAt::kHzSum, p.hzSum.x);
  ImeBlock_Put32(c, BlockAt::kHzSum + 4, p.hzSum.y);
  ImeBlock_Put32(c, BlockAt::kHzCell, p.hzCell.x);
  ImeBlock_Put32(c, BlockAt::kHzCell + 4, p.hzCell.y);
  // One byte only: the face name begins at the very next offset, and a wider write would run into
  // it.
  c->block[BlockAt::kHzCharSet] = p.hzCharSet;
  ImeBlock_PutText(c, BlockAt::kHzFace, 32, p.faceName);
  ImeBlock_PutText(c, BlockAt::kDicPath, 131, p.dicPath);
  ImeBlock_Put32(c, BlockAt::kMinMoveX, p.minMoveX);
  ImeBlock_Put32(c, BlockAt::kMinMoveY, p.minMoveY);
  // This field ends at 19472, where the requested name begins, so publishing a layout leaves the
  // dialog library's request untouched.
  ImeBlock_PutText(c, BlockAt::kLoadedName, kLayoutNameSize, c->loadedName);
  ImeBlock_Put32(c, BlockAt::kFrameColour, l.frameColour);
}

}  // namespace ime
