// Reading the routing tables out of the map member: bounded reads of a
// table's bytes and of Huffman stretches whose raw size is known in
// advance, and the decoders of the records the two file forms share. Used
// by the network's loader, the region loader and the matrices; the caller
// holds the map archive lock and has the map member selected.
//
// Threads: the caller's, which holds the engine's or the navigator's
// BusyState word (route_net.h) and the map archive lock.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/route/route_net.h"

namespace kit {
struct PkgArchive;
}
struct MapContext;

namespace routefile {

// A table of the member: its offset and size (entry of the directory).
struct Table {
  int64_t offset;
  int64_t size;
};

// `n` bytes at `at` within the table; false when they are not all in it.
bool Read(kit::PkgArchive** cell, const Table& t, int64_t at, void* out, int64_t n);
// The member's size (the selected entry), 0 when none is selected.
int64_t MemberSize(kit::PkgArchive* const* cell);

// The stretch at member offset `at` decoded into `out`, which must become
// exactly `raw` bytes; its packed bytes must lie within the member. The
// offset of the byte after the stretch goes to *end. False otherwise.
bool ReadStretch(kit::PkgArchive** cell, int64_t at, void* out, uint32_t raw, int64_t* end);

// Record decoders from little-endian bytes.
void DecodeNode(const uint8_t* p, RouteNode* n);            // 40 bytes
void DecodeNodeTail(const uint8_t* p, RouteNode* n);        // bytes 8-39 of a node
void DecodeBorder(const uint8_t* p, RegionBorder* b);       // 60 bytes
void DecodeJunction(const uint8_t* p, RouteJunction* j, bool withMembers);  // 74 or 40 bytes
void DecodeTurnIndex(const uint8_t* p, TurnIndexEntry* e);  // 16 bytes
void DecodeTurnRecord(const uint8_t* p, TurnRecord* r);     // 40 bytes

// The header at `at` of a table: n, class codes and speeds, the time
// divisor, the distance scale, m and the mode keys. The byte after it goes to
// *end. False, with a reason, for counts above the format's limits or bytes
// beyond the table.
bool ReadHeader(kit::PkgArchive** cell, const Table& t, int64_t at, RouteNetHeader* h,
                int64_t* end, const char** failure);

}  // namespace routefile
