/*
 * Turns bytes of the selected map member into routing records. Plain bytes come through a read
 * bounded by a table, packed ones through a stretch read bounded by the member, and the decoders
 * then pick fields out of a buffer at fixed offsets. The decoders check neither lengths nor
 * values, so a caller must hand them a whole record and test the counts and indexes itself. The
 * header reader joins both steps, because each count in it decides where the next part starts.
 */
#include "core/route/route_net_file.h"

#include <cmath>
#include <cstring>

#include "core/map/huffman.h"
#include "core/map/map_member.h"
#include "kit/le_bytes.h"
#include "kit/pkg.h"

namespace routefile {

namespace {

// The cast brings back the sign: stored 0xFFFF becomes -1, the mark for no neighbour and for the
// end of a junction's arms.
int16_t LoadLeI16(const uint8_t* p) { return static_cast<int16_t>(kit::LoadLeU16(p)); }

}  // namespace

int64_t MemberSize(kit::PkgArchive* const* cell) {
  if (!cell || !*cell) return 0;
  const kit::PkgArchive* a = *cell;
  if (a->current < 0 || a->current >= a->entryCount) return 0;
  return a->entries[a->current].size;
}

// The length is compared with what remains after the offset, so no sum can overflow. Reading 0
// bytes succeeds without touching the archive, even right at the table's end.
bool Read(kit::PkgArchive** cell, const Table& t, int64_t at, void* out, int64_t n) {
  if (at < 0 || n < 0 || at > t.size || n > t.size - at || n > INT32_MAX) return false;
  if (n == 0) return true;
  return Member_ReadAt(cell, t.offset + at, out, static_cast<int32_t>(n));
}

// Both sizes in the stretch's head are checked before anything is decoded, so a wrong raw size
// fails with the output untouched. *end is written on success only.
bool ReadStretch(kit::PkgArchive** cell, int64_t at, void* out, uint32_t raw, int64_t* end) {
  uint8_t head[kHuffHeaderSize];
  const int64_t member = MemberSize(cell);
  if (at < 0 || at > INT32_MAX || !Member_ReadAt(cell, at, head, kHuffHeaderSize)) return false;
  const uint32_t storedRaw = kit::LoadLeU32(head);
  const uint32_t packed = kit::LoadLeU32(head + 4);
  const int64_t after = at + kHuffHeaderSize + static_cast<int64_t>(packed);
  if (after > member) return false;
  if (storedRaw != raw) return false;
  if (raw == 0) {
    *end = after;
    return true;
  }
  // Reading the head moved the position; the decoder has to start at the head again, not at the
  // data behind it.
  if (kit::Pkg_Seek(*cell, nullptr, -1, static_cast<int32_t>(at), 0) < 0) return false;
  auto* bytes = static_cast<uint8_t*>(out);
  uint32_t decoded = 0;
  if (!Huff_ReadMember(cell, &bytes, raw, &decoded, 0, nullptr, nullptr) || decoded != raw)
    return false;
  *end = after;
  return true;
}

// Offsets count from byte 8 of a full node, so p + 8 is byte 16 of the record, where RouteNode
// keeps its neighbours.
void DecodeNodeTail(const uint8_t* p, RouteNode* n) {
  n->road[0] = kit::LoadLeU32(p);
  n->road[1] = kit::LoadLeU32(p + 4);
  for (int i = 0; i < kNodeArcs; ++i) {
    n->next[i] = LoadLeI16(p + 8 + 2 * i);
    n->ban[i] = p[16 + i];
    n->length[i] = kit::LoadLeU16(p + 20 + 2 * i);
    n->speed[i] = p[28 + i];
  }
}

void DecodeNode(const uint8_t* p, RouteNode* n) {
  n->x = kit::LoadLeF32(p);
  n->y = kit::LoadLeF32(p + 4);
  DecodeNodeTail(p + 8, n);
}

void DecodeBorder(const uint8_t* p, RegionBorder* b) {
  DecodeNode(p, &b->node);
  b->predecessor = kit::LoadLeI32(p + 40);
  b->costOut = kit::LoadLeF32(p + 44);
  b->costIn = kit::LoadLeF32(p + 48);
  b->neighbourRegion = LoadLeI16(p + 52);
  b->twin = LoadLeI16(p + 54);
  // Rows are pointers into a matrix block of this run, so the record's last four bytes are not
  // read.
  b->row = nullptr;
}

void DecodeJunction(const uint8_t* p, RouteJunction* j, bool withMembers) {
  for (int k = 0; k < kJunctionArms; ++k) {
    j->arm[k] = LoadLeI16(p + 2 * k);
    j->ban[k] = p[16 + k];
    j->armArc[k] = p[24 + k];
    j->memberSlot[k] = p[32 + k];
  }
  // Without members the record ends at byte 40, so the list is left empty and nothing is read past
  // that.
  j->memberCount = 0;
  std::memset(j->member, 0, sizeof j->member);
  if (!withMembers) return;
  j->memberCount = LoadLeI16(p + 40);
  for (int k = 0; k < kJunctionMembers; ++k) j->member[k] = LoadLeI16(p + 42 + 2 * k);
}

void DecodeTurnIndex(const uint8_t* p, TurnIndexEntry* e) {
  e->firstFlag = kit::LoadLeI32(p);
  e->nodeFlag = kit::LoadLeI32(p + 4);
  e->recordCount = kit::LoadLeI32(p + 8);
  e->firstTable = nullptr;
  e->nodeTable = nullptr;
  e->records = nullptr;
}

// All nine entries are copied whatever the count says.
void DecodeTurnRecord(const uint8_t* p, TurnRecord* r) {
  r->count = kit::LoadLeI32(p);
  for (int i = 0; i < kTurnEntriesMax; ++i) r->entry[i] = kit::LoadLeI32(p + 4 + 4 * i);
}

bool ReadHeader(kit::PkgArchive** cell, const Table& t, int64_t at, RouteNetHeader* h,
                int64_t* end, const char** failure) {
  *h = RouteNetHeader{};
  uint8_t word[4];
  if (!Read(cell, t, at, word, 4)) {
    *failure = "the routing header lies beyond its table";
    return false;
  }
  const int32_t n = kit::LoadLeI32(word);
  if (n < 0 || n > kRouteClassMax) {
    *failure = "the routing header counts more road classes than 50";
    return false;
  }
  // Room for the largest class count, which is why n is checked before this read: 8 * 50 + 12 =
  // 412 bytes.
  uint8_t bytes[8 * kRouteClassMax + 12];
  const int64_t classBytes = 8 * static_cast<int64_t>(n);
  if (!Read(cell, t, at + 4, bytes, classBytes + 12)) {
    *failure = "the routing header lies beyond its table";
    return false;
  }
  h->classCount = n;
  for (int32_t i = 0; i < n; ++i) {
    h->classCodes[i] = kit::LoadLeI32(bytes + 4 * i);
    // The speeds follow all the codes: with n = 2, the codes lie at bytes 0 and 4 and the speeds
    // at 8 and 12.
    h->classSpeeds[i] = kit::LoadLeF32(bytes + 4 * (n + i));
  }
  h->timeDivisor = kit::LoadLeF32(bytes + classBytes);
  h->distanceScale = kit::LoadLeF32(bytes + classBytes + 4);
  const int32_t m = kit::LoadLeI32(bytes + classBytes + 8);
  if (m < 0 || m > kRouteModeMax) {
    *failure = "the routing header counts more route modes than 16";
    return false;
  }
  // The two factors divide costs and matrix values.
  if (!(std::isfinite(h->timeDivisor) && h->timeDivisor > 0) ||
      !(std::isfinite(h->distanceScale) && h->distanceScale > 0)) {
    *failure = "the routing header's time divisor or distance scale is not a positive number";
    return false;
  }
  uint8_t keys[4 * kRouteModeMax];
  // With n = 2 the keys start 4 + 16 + 12 = 32 bytes after the header's start.
  const int64_t keysAt = at + 4 + classBytes + 12;
  if (!Read(cell, t, keysAt, keys, 4 * static_cast<int64_t>(m))) {
    *failure = "the routing header lies beyond its table";
    return false;
  }
  h->modeCount = m;
  for (int32_t i = 0; i < m; ++i) h->modeKeys[i] = kit::LoadLeI32(keys + 4 * i);
  *end = keysAt + 4 * static_cast<int64_t>(m);
  return true;
}

}  // namespace routefile
