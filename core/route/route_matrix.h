// The block of a network's border cost matrices, shared by their reading
// (route_matrix.cpp) and their computing (route_matrix_compute.cpp). The
// entry points are route_net.h's RouteNet_SelectMode, RouteNet_PrepareMode,
// RouteNet_ReleaseBlocks and RouteNet_MatrixRow.
//
// Threads: whoever plans, under the engine's or the navigator's BusyState
// word (route_net.h); the block comes from the engine's memory pool.
#pragma once

#include <cstddef>
#include <cstdint>

struct MapContext;
struct RouteNetwork;

// Entries of all regions' matrices: the sum of the squares of the border counts.
int64_t RouteMatrix_Entries(const RouteNetwork* net);
// Points every border's row into the block, region after region.
void RouteMatrix_PointRows(RouteNetwork* net);
// Returns the block to the pool and clears the rows (the held flag stays).
void RouteMatrix_FreeBlock(MapContext* map, RouteNetwork* net);
// A block of `bytes` (the one held when it has that size); false when the
// pool has no room (then none is held).
bool RouteMatrix_AllocateBlock(MapContext* map, RouteNetwork* net, size_t bytes);
