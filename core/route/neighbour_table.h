// The neighbour-border table: which border node of a neighbouring region
// map lies at the same place as each border node (its twin), found by
// position once and kept in the cache file "NeiBrd_Tmp.dat" in the map
// directory, which later starts read instead while the map package stays
// the same (its stamp: where the package's last entry ends).
//
// The file is checked whole before any twin is taken from it: its size must
// be exactly 36 + 4 N for the N border nodes the provinces give, and every
// twin must name a catalogue map and one of its border nodes (or be -1/-1);
// otherwise the table is paired afresh and the file rewritten (through a
// temporary file and a rename, so a failed save never leaves half a file).
//
// Threads: the navigation worker at start, after the province costs were
// read; planning waits for the ready flag.
#pragma once

#include <cstdint>

struct ClbCache;

inline constexpr char kNeighbourFile[] = "NeiBrd_Tmp.dat";
inline constexpr char kNeighbourVersion[] = "VER1.0.0.1";
inline constexpr int32_t kNeighbourHeaderBytes = 36;
inline constexpr int32_t kNeighbourStampAt = 32;
inline constexpr float kTwinTolerance = 3.0f;  // map units each way

// The stamp of the engine's open map package, 0 when none is open.
int32_t NeiBrd_Stamp(const ClbCache* cache);
// Loads the file: 1 when it was valid and every twin was taken from it.
int32_t NeiBrd_Load(ClbCache* cache);
// Pairs every map's border nodes with those of the maps whose boxes overlap.
void NeiBrd_Pair(ClbCache* cache);
// Writes the file from the current twins; 1 when it was written.
int32_t NeiBrd_Save(const ClbCache* cache);
// Loads the file, or pairs and saves; 1.
int32_t NeiBrd_Build(ClbCache* cache);
