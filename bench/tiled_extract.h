// Larger extracts for the map compiler's benchmarks at scale, made from a
// real one: `copies` copies of it laid side by side on a grid (as many
// columns as the square root of the count, rounded up), each shifted by
// whole multiples of the extract's extent so that none overlaps another,
// with every id moved into a range of its own (a copy's node, way and
// relation ids, and the references between them, are the original's plus
// the copy's number times 2^36). The file is sorted as an extract is: all
// nodes, then all ways, then all relations, each by id; its header's box
// holds every copy. Written with libosmium (PBF when the name ends in .pbf).
//
// Threads: the caller's.
#pragma once

#include <cstdint>
#include <string>

namespace bench {

struct TiledCounts {
  int64_t nodes = 0, ways = 0, relations = 0;
};

// Throws std::runtime_error when the extract cannot be read or the file
// written.
TiledCounts WriteTiledExtract(const std::string& extract, int copies, const std::string& path);

}  // namespace bench
