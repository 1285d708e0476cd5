/*
 * Fills the page table in stages and empties it again. The common image's description gives the
 * pages their starting rectangles and values, the page files give the buttons their commands, and
 * the pictures are loaded when a page is first needed, which also sets the final button sizes. The
 * imageState word decides whether a load or a release has work to do, and the panel's services
 * hear of both. Oprt_FreeAllImages clears the commands along with the pictures, so the defaults
 * and page files must be read again before the table is of use.
 */
#include "panel/pages/page_table.h"

#include <cstdlib>
#include <cstring>

#include "common/rect_fields.h"
#include "kit/bitmap_file.h"
#include "kit/pkg.h"
#include "kit/text_table.h"
#include "panel/base/command_split.h"
#include "panel/base/gbk_names.h"
#include "panel/base/image_loader.h"
#include "panel/base/panel.h"
#include "panel/base/skin_file.h"
#include "panel/base/skin_name.h"
#include "panel/pages/enable_list.h"

namespace {

constexpr int32_t kPageFileBytes = 4095;  // a page file is read up to 4,094 bytes
constexpr int32_t kLoaded = 1;
constexpr int32_t kNotLoaded = -1;
constexpr int32_t kDefaultCaptionSize = 16;
constexpr int32_t kDefaultValue3 = 600;
constexpr COLORREF kWhite = 0x00FFFFFF;
constexpr COLORREF kRed = 0x000000FF;
constexpr int32_t kThreeDigitsFrom = 100;
constexpr char kCommonImage[] = "RoavelBtn_J_U";
constexpr char kDefRemove[] = "DefRemoveBtn";

const RouteTypeEntry kRouteTypes[kOprtRouteTypes] = {
    {"Short Dist", "", 1},     {"Short Time", "", 2},     {"Common Road", "", 3},
    {"Express Way", "", 4},    {"No Express Way", "", 5}, {"Suggest Route", "", 6},
};
const char* const kRouteTypesGbk[kOprtRouteTypes] = {
    gbk::kShortDistance, gbk::kShortTime,     gbk::kCommonRoad,
    gbk::kExpressWay,    gbk::kNoExpressWay,  gbk::kSuggestRoute,
};

// Null without a panel; the functions that use it return early then.
OprtPageArea* Area() {
  PanelState* p = Panel();
  return p && p->pages ? &p->pages->area : nullptr;
}

// The page's number as the image names write it.
void PageText(int32_t page, char (&text)[8]) {
  Skin_Format(text, sizeof text, page < kThreeDigitsFrom ? "%02d" : "%03d", page);
}

void FreeButtonImages(OprtButton* b) {
  Skin_FreeImage(&b->normalImage, &b->normalBitmap);
  Skin_FreeImage(&b->pressedImage, &b->pressedBitmap);
  Skin_FreeImage(&b->focusImage, &b->focusBitmap);
  Skin_FreeImage(&b->disabledImage, &b->disabledBitmap);
}

// The targets point back at the button itself, which is what an empty target field in the page
// file leaves in place. The rectangle and blend value are not touched, as they come from the image
// descriptions.
void SetButtonDefaults(OprtButton* b, int32_t page, int32_t index) {
  b->command[0] = '\0';
  b->type = 1;
  b->targetPage = page;
  b->targetButton = index;
  b->hotKey = 0;
  std::memset(b->sound, 0, sizeof b->sound);
  b->enabled = 1;
}

// The next line, null when the text has no further line end.
char* Line(char** rest) {
  if (!*rest) return nullptr;
  char* line = *rest;
  *rest = kit::Tok_NextLine(line);
  // Once no line end is found, *rest stays null and each further call gives null, so an unfinished
  // last line is dropped.
  return *rest ? line : nullptr;
}

// A button line: six fields, each ending in a comma; false when one lacks it.
bool ReadButtonLine(char* line, OprtButton* b) {
  char* f[6];
  // All six fields are split before the first is stored, so a short line leaves the button as it
  // was. An empty field is not a missing one: "Zoom,2,,,65,," sets command, type and hot key and
  // keeps the default targets and sound.
  for (char*& field : f)
    if (!(field = kit::Tok_NextField(&line))) return false;
  if (f[0][0]) Text_Copy(b->command, sizeof b->command, f[0]);
  if (f[1][0]) b->type = kit::Tok_Int(f[1]);
  if (f[2][0]) b->targetPage = kit::Tok_Int(f[2]);
  if (f[3][0]) b->targetButton = kit::Tok_Int(f[3]);
  // Only the low byte is kept: 321 is stored as 65.
  if (f[4][0]) b->hotKey = static_cast<uint8_t>(kit::Tok_Int(f[4]) & 0xFF);
  if (f[5][0] && std::strlen(f[5]) < sizeof b->sound) Text_Copy(b->sound, sizeof b->sound, f[5]);
  return true;
}

void ReadPageFile(int32_t page, OprtPage* record) {
  PanelState* p = Panel();
  char path[kit::kPkgPathMax];
  // A path that does not fit, a failed allocation or an unreadable file simply leaves the defaults
  // that Oprt_LoadPageFile has just set.
  if (!Skin_Format(path, sizeof path, "%sRoavelOprt%02d.T", p->skinPrefix, page)) return;
  char* text = static_cast<char*>(std::malloc(kPageFileBytes));
  if (!text) return;
  if (Skin_ReadText(path, text, kPageFileBytes) >= 0) {
    char* rest = text;
    char* line = Line(&rest);  // line 1: ignored
    if (line && (line = Line(&rest))) {
      char* f = kit::Tok_NextField(&line);
      int32_t count = f ? kit::Tok_Int(f) : 0;
      // Each field is read only if the one before was found, so after a missing comma the rest of
      // the line counts as absent. The period then becomes -1, while the page and button words
      // keep what they had.
      char* period = f ? kit::Tok_NextField(&line) : nullptr;
      record->autoPeriod = period && period[0] ? kit::Tok_Int(period) : -1;
      char* autoPage = period ? kit::Tok_NextField(&line) : nullptr;
      if (autoPage && autoPage[0]) record->autoPage = kit::Tok_Int(autoPage);
      char* autoButton = autoPage ? kit::Tok_NextField(&line) : nullptr;
      if (autoButton && autoButton[0]) record->autoButton = kit::Tok_Int(autoButton);
      if (!f) count = 0;
      // The count comes from the file, so it is held to the size of the button array; zero or a
      // negative count reads no line.
      if (count > kOprtButtons) count = kOprtButtons;
      for (int32_t i = 0; i < count; ++i) {
        if (!(line = Line(&rest))) break;
        // The line is read into a copy that replaces the record only when it is whole. After a
        // broken line the reading stops, and the remaining buttons keep their defaults.
        OprtButton staged = record->buttons[i];
        if (!ReadButtonLine(line, &staged)) break;
        record->buttons[i] = staged;
      }
    }
  }
  std::free(text);
}

}  // namespace

void Oprt_InitPageTable(OprtPageTable* table) {
  for (int32_t i = 0; i < kOprtRouteTypes; ++i) {
    // This assignment overwrites the whole entry, its gbk text included, so the copy of that text
    // has to follow it.
    table->routeTypes[i] = kRouteTypes[i];
    Text_Copy(table->routeTypes[i].gbk, sizeof table->routeTypes[i].gbk, kRouteTypesGbk[i]);
  }
  for (RoutePointRecord& r : table->area.tail.routePoints) r.mapIndex = -1;
}

OprtButton* Oprt_GetButton(int32_t page, int32_t button) { return Panel_Button(page, button); }

void Oprt_LoadPageDefaults() {
  OprtPageArea* area = Area();
  if (!area) return;
  OprtPage defaults{};
  // These values are given before the description is read and the result of that read is not
  // tested, so what it leaves unset reaches the pages as it stands here.
  defaults.captionSize = kDefaultCaptionSize;
  defaults.value3 = kDefaultValue3;
  defaults.captionColour = kWhite;
  defaults.focusCaptionColour = kRed;
  RECT rects[kOprtButtons] = {};
  int32_t blends[kOprtButtons] = {};
  Oprt_LoadPageDescription(kCommonImage, &area->commonImage, &area->commonBitmap, rects, blends,
                           &defaults, nullptr);
  for (OprtPage& page : area->pages) {
    // Marks the page without freeing anything, so the pages must hold no images at this point;
    // Oprt_FreePageImages would skip a page marked this way.
    page.imageState = kNotLoaded;
    page.captionSize = defaults.captionSize;
    page.defaultBlend = defaults.defaultBlend;
    page.value3 = defaults.value3;
    page.captionColour = defaults.captionColour;
    page.focusCaptionColour = defaults.focusCaptionColour;
    page.keyBack = defaults.keyBack;
    page.keyOn = defaults.keyOn;
    page.keyPress = defaults.keyPress;
    page.keyLeft = defaults.keyLeft;
    page.keyRight = defaults.keyRight;
    page.showGisMsg = defaults.showGisMsg;
    for (int32_t j = 0; j < kOprtButtons; ++j) {
      page.buttons[j].rect = rects[j];
      page.buttons[j].blend = blends[j];
    }
  }
}

void Oprt_LoadPageFile(int32_t page) {
  OprtPage* record = Panel_Page(page);
  if (!record) return;
  // The defaults go in first because the file may have fewer lines than the page has buttons, and
  // may leave fields empty.
  for (int32_t j = 0; j < kOprtButtons; ++j) SetButtonDefaults(&record->buttons[j], page, j);
  record->autoPeriod = -1;
  record->autoCounter = 0;
  ReadPageFile(page, record);
  // Must be last: it looks for a command that the file has just supplied, and the defaults above
  // would switch its buttons on again.
  Oprt_ApplyDefRemove(page);
}

int32_t Oprt_LoadPages() {
  for (int32_t page = 0; page < kOprtPages; ++page) Oprt_LoadPageFile(page);
  return 1;
}

int32_t Oprt_LoadPageImages(int32_t page) {
  OprtPage* record = Panel_Page(page);
  OprtPageArea* area = Area();
  if (!record || !area) return -1;
  if (record->imageState == kLoaded) return 1;
  char number[8];
  PageText(page, number);
  char name[64];
  RECT rects[kOprtButtons];
  int32_t blends[kOprtButtons];
  // The loader gets copies of the present rectangles and blend values, and they are written back
  // only when it reports more than 0.
  for (int32_t j = 0; j < kOprtButtons; ++j) {
    rects[j] = record->buttons[j].rect;
    blends[j] = record->buttons[j].blend;
  }
  Skin_Format(name, sizeof name, "RoavelBtn_%s_U", number);
  int32_t found = Oprt_LoadPageDescription(name, &record->image, &record->bitmap, rects, blends,
                                           record, area->commonImage);
  // The second try drops the leading zero: page 5 is looked for as "RoavelBtn_05_U" and then as
  // "RoavelBtn_5_U".
  if (found < 0) {
    Skin_Format(name, sizeof name, "RoavelBtn_%d_U", page);
    found = Oprt_LoadPageDescription(name, &record->image, &record->bitmap, rects, blends, record,
                                     area->commonImage);
  }
  if (found > 0) {
    for (int32_t j = 0; j < kOprtButtons; ++j) {
      record->buttons[j].rect = rects[j];
      record->buttons[j].blend = blends[j];
    }
  }
  for (int32_t j = 0; j < kOprtButtons; ++j) {
    OprtButton* b = &record->buttons[j];
    NamedImageOut out;
    out.rects = &b->rect;
    out.rectCapacity = 1;
    int32_t width = 0, height = 0;
    Skin_Format(name, sizeof name, "RoavelBtn_%s_%02d_U", number, j);
    Oprt_LoadNamedImage(name, &b->normalImage, &b->normalBitmap, out);
    b->scrollMode = -1;
    b->scrollSpeed = 0;
    // The normal picture decides: without it the pressed, focus and disabled ones are not looked
    // for, and the button keeps the size from the description.
    if (Image_Usable(b->normalImage, b->normalBitmap)) {
      width = kit::Bitmap_Width(b->normalImage);
      height = kit::Bitmap_Height(b->normalImage);
      // The sum is made in 64 bits, so a large coordinate from the skin cannot overflow before
      // TField_Coord turns it into a field value.
      b->rect.right = TField_Coord(int64_t{b->rect.left} + width);
      b->rect.bottom = TField_Coord(int64_t{b->rect.top} + height);
      Skin_Format(name, sizeof name, "RoavelBtn_%s_%02d_D", number, j);
      Oprt_LoadNamedImage(name, &b->pressedImage, &b->pressedBitmap, out);
      Skin_Format(name, sizeof name, "RoavelBtn_%s_%02d_F", number, j);
      Oprt_LoadNamedImage(name, &b->focusImage, &b->focusBitmap, out);
      Skin_Format(name, sizeof name, "RoavelBtn_%s_%02d_Disab", number, j);
      Oprt_LoadNamedImage(name, &b->disabledImage, &b->disabledBitmap, out);
      // The three loads above were handed the same rectangle to fill, so the size of the normal
      // picture is set once more and holds for all states.
      b->rect.right = TField_Coord(int64_t{b->rect.left} + width);
      b->rect.bottom = TField_Coord(int64_t{b->rect.top} + height);
    }
    int32_t mode, length, speed;
    // Comes after the sizing, which would otherwise undo the scroll length. A command without a
    // scroll tail leaves mode -1 and speed 0.
    if (Oprt_ScrollTail(b->command, &mode, &length, &speed)) {
      b->scrollMode = static_cast<int16_t>(mode);
      b->scrollSpeed = static_cast<int16_t>(speed);
      Oprt_ApplyScrollLength(&b->rect, mode, length);
    }
  }
  // Set even when no picture was found, so such a page is not searched for again on each call. It
  // is also set before the service runs, so a request for the same page from there returns at
  // once.
  record->imageState = kLoaded;
  if (auto loaded = Panel_Services()->pageImagesLoaded) loaded(page);
  return 1;
}

void Oprt_FreePageImages(int32_t page) {
  OprtPage* record = Panel_Page(page);
  if (!record || record->imageState != kLoaded) return;
  record->imageState = kNotLoaded;
  // The service is told while the pictures still exist, and after the state word has changed, so a
  // nested release of this page does nothing.
  if (auto released = Panel_Services()->pageImagesReleased) released(page);
  Skin_FreeImage(&record->image, &record->bitmap);
  for (OprtButton& b : record->buttons) FreeButtonImages(&b);
}

void Oprt_FreeAllImages() {
  OprtPageArea* area = Area();
  if (!area) return;
  Skin_FreeImage(&area->commonImage, &area->commonBitmap);
  for (OprtPage& page : area->pages) {
    Skin_FreeImage(&page.image, &page.bitmap);
    for (OprtButton& b : page.buttons) FreeButtonImages(&b);
  }
  // The clearing below covers the whole area, so the values that must survive are copied out first
  // and put back afterwards. The images have to be freed before it, since it wipes their pointers.
  const int32_t selector = area->tail.query.selector;
  RoutePointRecord points[kOprtRoutePoints];
  std::memcpy(points, area->tail.routePoints, sizeof points);
  const int32_t replan = area->tail.replanRequest;
  const COLORREF focus = area->focusFrameColour;
  std::memset(static_cast<void*>(area), 0, sizeof *area);
  area->tail.query.selector = selector;
  std::memcpy(area->tail.routePoints, points, sizeof points);
  area->tail.replanRequest = replan;
  area->focusFrameColour = focus;
  // The clearing left 0 here, which is neither of the two states in use.
  for (OprtPage& page : area->pages) page.imageState = kNotLoaded;
}

int32_t Oprt_FirstButton(int32_t page) {
  OprtPage* record = Panel_Page(page);
  if (!record) return -1;
  // Looking for a command has a side effect: the page's images are loaded, if they were not
  // already.
  Oprt_LoadPageImages(page);
  for (int32_t j = 0; j < kOprtButtons; ++j)
    if (record->buttons[j].command[0]) return j;
  return -1;
}

void Oprt_ApplyDefRemove(int32_t page) {
  OprtPage* record = Panel_Page(page);
  if (!record) return;
  for (const OprtButton& b : record->buttons) {
    if (std::strncmp(b.command, kDefRemove, sizeof kDefRemove - 1) != 0) continue;
    CommandParts parts;
    Oprt_SplitCommand(b.command, &parts);
    // An enable part of "-3+601" switches button 3 of this page off and bar 1 on, since bar
    // numbers count from 600.
    Oprt_ApplyEnableList(parts.enable, page, 0);
    return;
  }
}
