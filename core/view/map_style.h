// Map styles of a view: its layer order and label colours (the ".shw" style
// list), its route-line and trace-line styles, and the four icon strips "M1",
// "M2", "M3", "M3I". The StyleBlock the layers are drawn with is in
// style_block.h.
//
// Threads: the host's thread loads a view's styles (when the view is made
// and through the base API) and the view's render thread reads them while
// it draws. No busy word guards them: a load is expected while no frame of
// the view is being drawn.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/map/style_block.h"
#include "platform/platform.h"

namespace kit {
struct DibHeader;
}  // namespace kit

inline constexpr int kMaxLayerStyles = 200;
inline constexpr int16_t kStyleGroupStop = -1;  // "Stop2": ends a drawing group

// Direction arrows of a line: 1 outline arrow, 3 short dart, 4 long dart,
// 5 chevron; any other style draws none.
struct ArrowLook {
  int32_t style;
  COLORREF fill;
  COLORREF outline;
};

// One entry of a view's style list: a layer code in drawing order (or the
// group separator -1) with its arrow and label colours. 0xFFFFFF in an
// outline or border colour means none.
struct LayerStyle {
  int16_t code;  // 100-149 area, 200-249 road, 300-349 point, -1 separator
  int32_t arrowStyle;
  COLORREF arrowFill;
  COLORREF arrowOutline;
  COLORREF textBackOutline;
  COLORREF textBackFill;
  COLORREF textColour;
  COLORREF textBorder;  // halo
  int32_t textWeight;   // font weight, 0-1000
};
static_assert(sizeof(LayerStyle) == 36);
static_assert(offsetof(LayerStyle, arrowStyle) == 4);
static_assert(offsetof(LayerStyle, textWeight) == 32);

// The route line and the trace line: arrows at the offsets LayerStyle has
// them, line colours at the end.
struct RouteLineStyle {
  int32_t word0;
  int32_t arrowStyle;
  COLORREF arrowFill;
  COLORREF arrowOutline;
  int32_t words[5];
  COLORREF fill;
  COLORREF fillPassed;
  COLORREF outline;
};
static_assert(sizeof(RouteLineStyle) == 48);
static_assert(offsetof(RouteLineStyle, arrowStyle) == 4);
static_assert(offsetof(RouteLineStyle, fill) == 36);

// The style list block of a view: what slot 24 hands out and a clone copies.
struct LayerStyleList {
  int32_t count;  // 0-200
  LayerStyle entries[kMaxLayerStyles];
  RouteLineStyle routeLine;
  RouteLineStyle traceLine;
};

// Defaults of a list entry and of the two line styles.
inline constexpr int32_t kDefaultArrowFill = 0x800000;
inline constexpr int32_t kDefaultArrowOutline = 0xFF8080;
inline constexpr int32_t kDefaultTextBackOutline = 0x4040FF;
inline constexpr int32_t kDefaultTextBackFill = 0xFFFFFF;
inline constexpr int32_t kDefaultTextColour = 0x808080;
inline constexpr int32_t kDefaultTextBorder = 0xFFFFFF;
inline constexpr int32_t kDefaultRoadTextBorder = 0xFFFFA0;
inline constexpr int32_t kDefaultTextWeight = 400;
inline constexpr COLORREF kNoColour = 0xFFFFFF;  // in outline and border fields

// A LayerStyle with every default for `code`.
LayerStyle LayerStyle_Default(int16_t code);
// The arrow fields of a list entry or a line style.
inline ArrowLook Style_Arrow(const LayerStyle& s) { return {s.arrowStyle, s.arrowFill, s.arrowOutline}; }
inline ArrowLook Style_Arrow(const RouteLineStyle& s) {
  return {s.arrowStyle, s.arrowFill, s.arrowOutline};
}

// A loaded icon strip: square cells of the strip's height side by side;
// cell k exists when k x cellSize < width.
struct IconSet {
  kit::DibHeader* header;
  HBITMAP bitmap;
  int32_t height;
  int32_t cellSize;
  int32_t width;
};

enum IconSetIndex : int { kIconsM1 = 0, kIconsM2 = 1, kIconsM3 = 2, kIconsM3I = 3 };
inline constexpr int kIconSets = 4;
inline constexpr const char* kIconSetNames[kIconSets] = {"M1", "M2", "M3", "M3I"};
inline constexpr COLORREF kIconKey = 0x808000;

// The four icon strips of a view, in the order of kIconSetNames.
struct ViewIcons {
  IconSet sets[kIconSets];
};

// Frees a strip's bitmap and header; the record becomes empty.
void IconSet_Free(IconSet* set);
