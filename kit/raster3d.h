// The depth-buffered rasteriser: buildings as extruded polygons (striped
// walls, outline edges and an anti-aliased roof) and flat anti-aliased
// polygons, on a surface whose depth buffer holds heights (larger is nearer;
// a pixel is written where the stored value <= the new one, which is then
// stored). Coordinates are negated rows (y = 0 top row, 1 - height bottom
// row) unless a routine says it takes screen points.
//
// Threads: any; no state of its own: callers keep to themselves what they
// share.
#pragma once

#include <cstdint>

#include "kit/draw_style.h"
#include "kit/draw_surface.h"

namespace kit {

// A base point in screen pixels (rows growing downward) and its extrusion
// height in pixels: the roof point lies h rows above it.
struct BuildingPoint {
  int32_t x;
  int32_t y;
  int32_t h;
};

struct Building {
  const BuildingPoint* points;
  int16_t count;      // walls join consecutive points only
  int16_t roofDepth;  // walls run from depth 0 at the base to this at the top
  int16_t stripe;     // floor band in depth units; 0 leaves the walls out
  COLORREF wallColour;
  COLORREF edgeColour;  // outline edges and alternate wall bands
};

// Walls, base outline, vertical edges and roof of one building, mixed with
// `alpha` (the roof with alpha / 2). Nothing for fewer than one point.
void Gfx_ExtrudedPolygon(DrawSurface* surface, const Building* building, int32_t alpha);

// Screen points, filled with the fill colour (else the outline colour) at
// depth + 1, with anti-aliased edges in the outline colour (else the fill
// colour) at depth, mixed with the style's alpha. Nothing without a colour.
void Gfx3D_FillFlatPolygon(DrawSurface* surface, const DrawStyle* style, const POINT* points,
                           int32_t count);

// The polygon of screen points shared by roofs and flat polygons: edges
// anti-aliased into the span table, then the rows between filled. Every mix
// uses the blend chosen with `alpha`; the fill is blended when alpha is not
// 0. Nothing for exactly 2 points or fewer than 1.
void Gfx3D_RoofPolygon(DrawSurface* surface, int32_t count, const POINT* points,
                       const int16_t* fillDepth, const int16_t* edgeDepth, COLORREF fillColour,
                       COLORREF edgeColour, int32_t alpha);

// Rows yFrom..yTo of column x, opaque, with depth ((y - yBase) x step) >> 12
// where step = topDepth x 4096 / (yTo - yBase); the two top rows are never
// written. Nothing when yTo = yBase.
void Gfx3D_DepthColumn(DrawSurface* surface, int32_t x, int32_t yBase, int32_t yFrom, int32_t yTo,
                       int16_t topDepth, uint16_t pixel);
// As the column, in floor bands: without a depth buffer every pixel is the
// first pixel; with one each written pixel is blend(current, band pixel,
// alpha), the band of the previously written depth choosing between the two
// pixels. Nothing for a stripe of 0.
void Gfx3D_StripedColumn(DrawSurface* surface, int32_t x, int32_t yBase, int32_t yFrom, int32_t yTo,
                         int16_t topDepth, uint16_t pixel, int16_t stripe, uint16_t pixel2,
                         const PixelOps* ops, int32_t alpha);
// Striped columns between base (x0, y0)-(x1, y1) and top (x0, y0 + h0)-(x1,
// y1 + h1), interpolated exactly at x1. Nothing when x0 = x1.
void Gfx3D_Wall(DrawSurface* surface, int32_t x0, int32_t y0, int32_t h0, int32_t x1, int32_t y1,
                int32_t h1, int16_t topDepth, uint16_t pixel, int16_t stripe, uint16_t pixel2,
                const PixelOps* ops, int32_t alpha);

// The neighbour direction (Gfx3D_PlotNeighbour) of an anti-aliased edge on
// side 1 or 2.
int32_t Gfx3D_EdgeSide(POINT start, POINT end, int32_t side);
// One anti-aliased polygon edge: edge pixels mixed with the fill, their
// outer neighbours blended with the edge pixel, and the edge's boundary one
// pixel inside written into the span table (side 1 left ends, side 2 right
// ends).
void Gfx3D_PolyEdge(DrawSurface* surface, POINT a, POINT b, const int16_t* edgeDepth,
                    uint16_t fillPixel, uint16_t edgePixel, const PixelOps* ops, int32_t side);

}  // namespace kit
