// The demo skin's description: the map page (32) with its bars at the
// edges, the menu (page 1) and its four pages (search, route, map mode,
// settings), the voice page, for a driver at arm's length: touch targets of 56 x 56 pixels
// or more with gaps between them, labels of 16 pixels or more in Chinese and
// English.
#include <cstdio>

#include "tools/lib/skin_maker.h"

namespace tools {

namespace {

constexpr int32_t kMapPage = 32;
constexpr int32_t kMenuPage = 1;
constexpr int32_t kShowMap = -1;
constexpr int32_t kMargin = 8;
constexpr int32_t kTarget = 56;       // the smallest touch target
constexpr int32_t kZoomButton = 64;
constexpr int32_t kGridColumns = 3;
constexpr int32_t kGridGap = 24;
constexpr int32_t kTitleHeight = 64;

// Key codes of the hot keys.
constexpr int32_t kKeyAdd = 0x6B;       // zoom in: the keypad's plus
constexpr int32_t kKeySubtract = 0x6D;  // zoom out: the keypad's minus
constexpr int32_t kKeyF1 = 0x70;        // the menu
constexpr int32_t kKeyEscape = 0x1B;    // back to the map
constexpr int32_t kKeyF3 = 0x72;        // the route planned again (a saved one, too)

struct Tile {
  const char* command;
  int32_t target;
  SkinIcon icon;
  const char* zh;
  const char* en;
};

// A backdrop over the whole screen with the page's title, then up to six
// big buttons in a grid.
SkinPage GridPage(int32_t number, int32_t width, int32_t height, const char* zh, const char* en,
                  const std::vector<Tile>& tiles) {
  SkinPage page;
  page.number = number;
  page.title = en;
  SkinButton backdrop;
  backdrop.width = width;
  backdrop.height = height;
  backdrop.command = "DoNothing";
  backdrop.type = 2;
  backdrop.targetPage = number;
  backdrop.labelZh = zh;
  backdrop.labelEn = en;
  page.buttons.push_back(backdrop);
  const int32_t rows = (static_cast<int32_t>(tiles.size()) + kGridColumns - 1) / kGridColumns;
  const int32_t cellW = (width - 2 * kGridGap - (kGridColumns - 1) * kGridGap) / kGridColumns;
  const int32_t cellH = (height - kTitleHeight - kGridGap - rows * kGridGap) / rows;
  for (size_t i = 0; i < tiles.size(); ++i) {
    const Tile& t = tiles[i];
    SkinButton b;
    b.x = kGridGap + static_cast<int32_t>(i % kGridColumns) * (cellW + kGridGap);
    b.y = kTitleHeight + static_cast<int32_t>(i / kGridColumns) * (cellH + kGridGap);
    b.width = cellW;
    b.height = cellH;
    b.command = t.command;
    b.targetPage = t.target;
    b.icon = t.icon;
    b.labelZh = t.zh;
    b.labelEn = t.en;
    page.buttons.push_back(b);
  }
  return page;
}

// The junction view over the map page while the car nears a maneuver: the
// junction's picture at the right (left of the zoom buttons), the approach
// bar beside it, and the distance and the road to take below. The parts lie
// on the map page itself and are shown and hidden there: the junction
// plug-in presses two keyless buttons off the screen, whose enable lists
// switch the parts on ("+") and off ("-"). The map stays the page shown, so
// a simulated drive goes on and a tap on the map still holds it (a page over
// the map would hold the drive and take the driver's taps). The parts are of
// type 0: the plug-in draws them (mode "0": only while switched on), the
// panel neither draws nor presses them, so without the plug-in the map page
// stays clear. The distance to a maneuver still far off is the next-turn
// tile's, so the plug-in's own box for it is left out.
void AddJunctionView(SkinDescription* d, SkinPage* map) {
  const int32_t right = d->width - kMargin - kZoomButton - kMargin;
  const int32_t pictureW = d->width * 35 / 100, pictureH = d->height / 2;
  const int32_t x = right - pictureW, y = kMargin + kTarget + kMargin;
  SkinButton picture;
  picture.x = x;
  picture.y = y;
  picture.width = pictureW;
  picture.height = pictureH;
  picture.command = "BusJunc_ZW0Z";
  picture.targetPage = kMapPage;
  picture.type = 0;
  SkinButton bar = picture;
  bar.x = x - kMargin - 16;
  bar.width = 16;
  bar.command = "BusJunc_ZW0Q_";
  SkinButton distance = picture;
  distance.y = y + pictureH;
  distance.width = pictureW * 2 / 5;
  distance.height = 48;
  distance.command = "BusJunc_ZW0D___R0_0_" + std::to_string(distance.width) + "_48_";
  SkinButton road = distance;
  road.x = x + distance.width;
  road.width = pictureW - distance.width;
  road.command = "BusJunc_ZW0T___R4_0_" + std::to_string(road.width - 8) + "_48_H20_C255_255_255_";
  std::string on = "BusJunc_OnZWZ_Start", off = "BusJunc_OnZWZ_End";
  for (const SkinButton& part : {picture, bar, distance, road}) {
    const std::string index = std::to_string(map->buttons.size());
    on += "+" + index;
    off += "-" + index;
    map->buttons.push_back(part);
  }
  for (const std::string& command : {on, off}) {
    SkinButton b;
    b.x = b.y = -200;  // off the screen: pressed by the plug-in only
    b.width = b.height = 1;
    b.command = command;
    b.targetPage = kMapPage;
    map->buttons.push_back(b);
  }
}

// The plug-ins' pages. The route editor (page 20): five stop rows, the
// row menu that slides along the selected row (up, down, make it the
// destination, delete, close), and at the foot add, edit, save, open and
// go; a row's name "BusWPE_L<nn>_L56" leaves a column of 56 pixels at its
// left for the stop's icon from the strip "P_StartEnd_WPE". The traffic
// page (21): the overlay shown plain or over a dimmed map, hidden, updated
// now or every 5 or 15 minutes, the download's progress and its cancel,
// and the map (the overlay takes its presses: the page stays).
constexpr int32_t kStopsPage = 20;
constexpr int32_t kTrafficPage = 21;
constexpr int32_t kRoutePage = 3;
constexpr int32_t kSearchPage = 2;
constexpr int32_t kSettingsPage = 5;
constexpr int32_t kStopRows = 5;
constexpr int32_t kRowHeight = 56;
constexpr int32_t kRowPitch = 64;
constexpr int32_t kRowTop = 72;
// The icon strip: start, three vias, destination, on a teal key.
constexpr int32_t kStripSide = 40;
constexpr uint32_t kStripKey = SkinRgb(0, 128, 128);

SkinButton Button(int32_t x, int32_t y, int32_t w, int32_t h, const char* command, int32_t target,
                  SkinIcon icon, const char* zh = "", const char* en = "") {
  SkinButton b;
  b.x = x;
  b.y = y;
  b.width = w;
  b.height = h;
  b.command = command;
  b.targetPage = target;
  b.icon = icon;
  b.labelZh = zh;
  b.labelEn = en;
  return b;
}

SkinPage StopsPage(int32_t width, int32_t height) {
  SkinPage page;
  page.number = kStopsPage;
  page.title = "Stops";
  SkinButton backdrop = Button(0, 0, width, height, "DoNothing", kStopsPage, SkinIcon::kNone, "途经点", "Stops");
  backdrop.type = 2;
  page.buttons.push_back(backdrop);
  page.focusCaption = {16, 24, 36};  // dark on the selected row's bright face
  page.buttons.push_back(Button(kMargin, 4, 168, kTarget, "BusWPE_Ret", kRoutePage, SkinIcon::kBack, "返回", "Back"));
  page.buttons.push_back(Button(width - kMargin - 200, 4, 200, kTarget, "BusWPE_Edit_LJ", kStopsPage,
                                SkinIcon::kRoute, "取路线", "From route"));
  const int32_t rowWidth = width * 56 / 100;
  for (int32_t i = 0; i < kStopRows; ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "BusWPE_L%02d_L56", static_cast<int>(i));
    page.buttons.push_back(Button(3 * kMargin, kRowTop + i * kRowPitch, rowWidth, kRowHeight, name, kStopsPage,
                                  SkinIcon::kNone));
  }
  // The row menu: its ground first (a backdrop, not a target), then its
  // items, all moved onto the selected row's band while the menu shows.
  const int32_t menuLeft = 3 * kMargin + rowWidth + 12;
  const int32_t menuWidth = width - kMargin - menuLeft;
  SkinButton ground = Button(menuLeft, kRowTop, menuWidth, kRowHeight, "BusWPE_LineBK", kStopsPage, SkinIcon::kNone);
  ground.type = 2;
  page.buttons.push_back(ground);
  const struct {
    const char* command;
    SkinIcon icon;
  } items[] = {{"BusWPE_LineUp", SkinIcon::kUp},     {"BusWPE_LineDown", SkinIcon::kDown},
               {"BusWPE_LineSetDest", SkinIcon::kFlag}, {"BusWPE_LineDel", SkinIcon::kErase},
               {"BusWPE_LineMenuHide", SkinIcon::kCross}};
  const int32_t itemPitch = (menuWidth - 4) / 5;
  for (int32_t i = 0; i < 5; ++i)
    page.buttons.push_back(Button(menuLeft + 4 + i * itemPitch, kRowTop, itemPitch - 4, kRowHeight,
                                  items[i].command, kStopsPage, items[i].icon));
  const Tile foot[] = {{"BusWPE_Add", kSearchPage, SkinIcon::kPlus, "添加", "Add"},
              {"BusWPE_LineMenuShow2", kStopsPage, SkinIcon::kMenu, "编辑", "Edit"},
              {"BusWPE_LJ_Save", kStopsPage, SkinIcon::kStar, "保存", "Save"},
              {"BusWPE_LJ_Import", kStopsPage, SkinIcon::kFlag, "打开", "Open"},
              {"BusWPE_OK", kShowMap, SkinIcon::kCheck, "出发", "Go"}};
  const int32_t footPitch = (width - 2 * 3 * kMargin + 12) / 5;
  for (int32_t i = 0; i < 5; ++i)
    page.buttons.push_back(Button(3 * kMargin + i * footPitch, height - kMargin - 64, footPitch - 12, 64,
                                  foot[i].command, foot[i].target, foot[i].icon, foot[i].zh, foot[i].en));
  return page;
}

SkinPage TrafficPage(int32_t width, int32_t height) {
  return GridPage(kTrafficPage, width, height, "路况", "Traffic",
                  {{"BusTF_ShowA_64_255_255_255_255_", kTrafficPage, SkinIcon::kRoute, "显示路况", "Show"},
                   {"BusTF_ShowA_64_160_16_24_36_", kTrafficPage, SkinIcon::kMoon, "暗底路况", "Show, dimmed"},
                   {"BusTF_HideA", kTrafficPage, SkinIcon::kCross, "隐藏路况", "Hide"},
                   {"BusTF_DL_Time_Now", kTrafficPage, SkinIcon::kDown, "立即更新", "Update now"},
                   {"BusTF_DL_Time_300_", kTrafficPage, SkinIcon::kClock, "每5分钟", "Every 5 min"},
                   {"BusTF_DL_Time_900_", kTrafficPage, SkinIcon::kClock, "每15分钟", "Every 15 min"},
                   {"BusTF_DL_Process", kTrafficPage, SkinIcon::kNone, "下载中", "Downloading"},
                   {"BusTF_DL_Cancel", kTrafficPage, SkinIcon::kErase, "取消下载", "Cancel"},
                   {"Back To Map", kShowMap, SkinIcon::kBack, "地图", "Map"}});
}

// The plug-ins' pages, their icon strip, and a way to each from the title
// bar of the route and settings pages (the pages' tiles stay where they are).
void AddPlugInPages(SkinDescription* d) {
  const int32_t width = d->width, height = d->height;
  for (SkinPage& page : d->pages) {
    if (page.number == kRoutePage)
      page.buttons.push_back(Button(width - kMargin - 200, 4, 200, kTarget, "BusWPE_LineMenuHide2", kStopsPage,
                                    SkinIcon::kFlag, "途经点", "Stops"));
    if (page.number == kSettingsPage)
      page.buttons.push_back(Button(width - kMargin - 200, 4, 200, kTarget, "Traffic Page", kTrafficPage,
                                    SkinIcon::kRoute, "路况", "Traffic"));
  }
  d->pages.push_back(StopsPage(width, height));
  d->pages.push_back(TrafficPage(width, height));
  d->strips.push_back({"P_StartEnd_WPE", kStripSide, kStripKey,
                       {{SkinRgb(40, 160, 70), SkinIcon::kNone, "起"},
                        {SkinRgb(60, 130, 220), SkinIcon::kNone, "1"},
                        {SkinRgb(60, 130, 220), SkinIcon::kNone, "2"},
                        {SkinRgb(60, 130, 220), SkinIcon::kNone, "3"},
                        {SkinRgb(210, 40, 40), SkinIcon::kFlag, ""}}});
}

// The voice page (6), reached from the search page's title bar (the search
// page's tiles stay where they are): the road query by voice (say a road's
// name; with the speech library bound, else the press does nothing), and
// the voice's language, Mandarin or English (a role of 1000 and more words
// the prompts in English), kept in the user's settings; the language chosen
// looks pressed.
constexpr int32_t kVoicePage = 6;

SkinPage VoicePage(int32_t width, int32_t height) {
  return GridPage(kVoicePage, width, height, "语音", "Voice",
                  {{"ESR_Address Road", kVoicePage, SkinIcon::kSearch, "语音查找", "Voice search"},
                   {"With_TTS_3_2_0", kVoicePage, SkinIcon::kVolume, "中文语音", "Chinese voice"},
                   {"With_TTS_3_1_1000", kVoicePage, SkinIcon::kVolume, "英文语音", "English voice"},
                   {"Back#2|2+999", kSearchPage, SkinIcon::kBack, "返回", "Back"}});
}

void AddVoicePage(SkinDescription* d) {
  for (SkinPage& page : d->pages)
    if (page.number == kSearchPage)
      page.buttons.push_back(Button(d->width - kMargin - 200, 4, 200, kTarget, "Voice Page", kVoicePage,
                                    SkinIcon::kVolume, "语音", "Voice"));
  d->pages.push_back(VoicePage(d->width, d->height));
}

// The road page (33): the road bar's press lists the roads near the car,
// one row each with the road's name, which the panel writes; a press on a
// row puts the car on that road. Rows without a road are hidden. The map
// stays visible around the list.
constexpr int32_t kRoadsPage = 33;
constexpr int32_t kRoadRows = 4;

SkinPage RoadsPage(int32_t width) {
  SkinPage page;
  page.number = kRoadsPage;
  page.title = "Roads";
  const int32_t listWidth = 440, rowHeight = kTarget, rowGap = 8, titleHeight = kTitleHeight - 8;
  const int32_t left = (width - listWidth) / 2, top = kMargin + kTarget + kMargin;
  SkinButton backdrop = Button(left - kMargin, top, listWidth + 2 * kMargin,
                               titleHeight + (kRoadRows + 1) * (rowHeight + rowGap) + kMargin, "DoNothing",
                               kRoadsPage, SkinIcon::kNone, "您在哪条路上", "Which road?");
  backdrop.type = 2;
  page.buttons.push_back(backdrop);
  for (int32_t i = 0; i < kRoadRows; ++i) {
    char command[32];
    std::snprintf(command, sizeof command, "ChangeOnRoad_%d", static_cast<int>(i));
    SkinButton row = Button(left, top + titleHeight + i * (rowHeight + rowGap), listWidth, rowHeight, command,
                            kRoadsPage, SkinIcon::kRoute);
    row.textSlot = true;
    page.buttons.push_back(row);
  }
  page.buttons.push_back(Button(left, top + titleHeight + kRoadRows * (rowHeight + rowGap), listWidth, rowHeight,
                                "ChangeOnRoad_Back", kShowMap, SkinIcon::kBack, "返回", "Back"));
  page.caption = {255, 255, 255};
  page.focusCaption = {255, 214, 0};
  return page;
}

}  // namespace

SkinDescription DemoSkin(int32_t width, int32_t height) {
  SkinDescription d;
  d.width = width;
  d.height = height;
  const int32_t right = width - kMargin;
  const int32_t bottom = height - kMargin;

  SkinPage map;
  map.number = kMapPage;
  map.title = "map";
  SkinButton zoomIn;
  zoomIn.x = right - kZoomButton;
  zoomIn.y = height / 2 - kZoomButton - kMargin / 2 - 40;
  zoomIn.width = zoomIn.height = kZoomButton;
  zoomIn.command = "Zoom In";
  zoomIn.targetPage = kMapPage;
  zoomIn.hotKey = kKeyAdd;
  zoomIn.icon = SkinIcon::kPlus;
  SkinButton zoomOut = zoomIn;
  zoomOut.y = zoomIn.y + kZoomButton + kMargin + 4;
  zoomOut.command = "Zoom Out";
  zoomOut.hotKey = kKeySubtract;
  zoomOut.icon = SkinIcon::kMinus;
  SkinButton menu;
  menu.x = kMargin;
  menu.y = bottom - kTarget;
  menu.width = 136;
  menu.height = kTarget;
  menu.command = "Menu";
  menu.targetPage = kMenuPage;
  menu.hotKey = kKeyF1;
  menu.icon = SkinIcon::kMenu;
  menu.labelZh = "菜单";
  menu.labelEn = "Menu";
  // The clock, left of the north pointer: hours and minutes, centred; a
  // press speaks the date and time.
  SkinButton clock;
  clock.width = 120;
  clock.height = kTarget;
  clock.x = right - kTarget - kMargin - clock.width;
  clock.y = kMargin;
  clock.command = "VCurDateTime1002xM";
  clock.targetPage = kMapPage;
  map.buttons = {zoomIn, zoomOut, menu, clock};
  AddJunctionView(&d, &map);
  d.pages.push_back(map);

  // Page 0 is drawn over every page: a key to go back to the map.
  SkinPage common;
  common.number = 0;
  common.title = "every page";
  SkinButton escape;
  escape.x = -200;  // off the screen: a key only, never drawn nor focused
  escape.y = -200;
  escape.width = escape.height = 1;
  escape.command = "Back To Map";
  escape.targetPage = kShowMap;
  escape.hotKey = kKeyEscape;
  // F3 plans the route again by the fastest way: a route the navigator
  // saved comes back unplanned until the car moves.
  SkinButton replan = escape;
  replan.command = "Short Time";
  replan.hotKey = kKeyF3;
  common.buttons = {escape, replan};
  d.pages.push_back(common);

  // During a simulated drive the panel's families run what they know, and
  // a tap on anything else closes the page and lets the held drive go on:
  // so the tiles that lead to a page say so for a drive too. "#2|n" goes to
  // page n while a drive runs, and an enable list that switches nothing
  // (+999) keeps the drive held meanwhile. Without a drive the jump does not
  // hold and the press goes to the tile's page as before.
  d.pages.push_back(GridPage(kMenuPage, width, height, "菜单", "Menu",
                             {{"Search Menu#2|2+999", 2, SkinIcon::kSearch, "查找", "Search"},
                              {"Route Page#2|3+999", 3, SkinIcon::kRoute, "路线", "Route"},
                              {"Map Mode Menu#2|4+999", 4, SkinIcon::kMapMode, "地图模式", "Map mode"},
                              {"Settings Menu#2|5+999", 5, SkinIcon::kSettings, "设置", "Settings"},
                              // A tap on the map holds a simulated drive and
                              // opens this page: the drive stops here.
                              {"Stop Simulation2", kShowMap, SkinIcon::kCar, "停止模拟", "Stop drive"},
                              {"Back To Map", kShowMap, SkinIcon::kBack, "返回地图", "Map"}}));
  d.pages.push_back(GridPage(2, width, height, "查找", "Search",
                             {{"Address Road", 2, SkinIcon::kSearch, "道路", "Road"},
                              {"Address Book", 2, SkinIcon::kFlag, "地名", "Place"},
                              {"Near By", 2, SkinIcon::kCompass3D, "附近", "Nearby"},
                              {"Query Favourite", 2, SkinIcon::kStar, "收藏", "Favourites"},
                              {"Query RNT", 2, SkinIcon::kClock, "最近", "Recent"},
                              {"Short Time_SetDest", kShowMap, SkinIcon::kRoute, "去这里", "Go here"},
                              {"QHouseN", 2, SkinIcon::kHome, "门牌", "House no."},
                              {"Add Favourite", 2, SkinIcon::kStar, "收藏此地", "Save place"},
                              {"Back#2|1+999", kMenuPage, SkinIcon::kBack, "返回", "Back"}}));
  // The route page: the map cursor (the map's centre) as the start or the
  // destination, the route list, the simulated drive, the fastest route.
  d.pages.push_back(GridPage(3, width, height, "路线", "Route",
                             {{"Start Point", kShowMap, SkinIcon::kHome, "设为起点", "Start here"},
                              {"Route List", 3, SkinIcon::kMenu, "路线列表", "Route list"},
                              {"Simulation", kShowMap, SkinIcon::kCar, "模拟", "Simulate"},
                              {"Short Time", 3, SkinIcon::kClock, "时间最短", "Fastest"},
                              {"Destination", kShowMap, SkinIcon::kFlag, "设为目标", "Go here"},
                              {"Back#2|1+999", kMenuPage, SkinIcon::kBack, "返回", "Back"}}));
  // The place switches show or hide point layers of the map (fuel and
  // parking; food, hotels and shops; hospitals and pharmacies) and keep
  // their choice in the user's settings; each looks pressed while its
  // places are shown.
  d.pages.push_back(GridPage(4, width, height, "地图模式", "Map mode",
                             {{"Keep North", 4, SkinIcon::kNorth, "正北朝上", "North up"},
                              {"3D Map", 4, SkinIcon::kCompass3D, "三维", "3D"},
                              {"Day", 4, SkinIcon::kSun, "日夜", "Day/night"},
                              {"Auto Zoom", 4, SkinIcon::kPlus, "自动缩放", "Auto zoom"},
                              {"ShowTx3_All_1", 4, SkinIcon::kFlag, "全部地标", "All places"},
                              {"ShowTx3_4_5", 4, SkinIcon::kFuel, "加油停车", "Fuel, parking"},
                              {"ShowTx3_11_12_13", 4, SkinIcon::kFood, "餐饮购物", "Food, shops"},
                              {"ShowTx3_6_7", 4, SkinIcon::kHealth, "医院药店", "Health"},
                              {"Back#2|1+999", kMenuPage, SkinIcon::kBack, "返回", "Back"}}));
  d.pages.push_back(GridPage(5, width, height, "设置", "Settings",
                             {{"Hour12", 5, SkinIcon::kClock, "时钟", "Clock"},
                              {"Speak Up", 5, SkinIcon::kVolume, "音量", "Volume"},
                              {"Select Map", 5, SkinIcon::kMapMode, "选择地图", "Maps"},
                              {"Set As Home", 5, SkinIcon::kHome, "设为家", "Home"},
                              {"GPS_INFO", 5, SkinIcon::kCompass3D, "卫星", "GPS"},
                              {"Back#2|1+999", kMenuPage, SkinIcon::kBack, "返回", "Back"}}));

  const int32_t roadWidth = (width - 2 * kMargin) * 3 / 8;
  const int32_t centre = width / 2;
  d.bars = {
      {"RoavelOprtGpsStat_A_A", kMargin, kMargin, 72, kTarget, kMapPage, 18, true, SkinIcon::kCompass3D},
      {"RoavelOprtGpsStat_A_V", kMargin, kMargin, 72, kTarget, kMapPage, 18, true, SkinIcon::kCompass3D,
       0, ""},
      {"RoavelOprtCityBar", kMargin + 80, kMargin, 150, 40, kMapPage, 18},
      {"RoavelStat2Bar", centre - roadWidth / 2, kMargin, roadWidth, kTarget, kMapPage, 20},
      {"RoavelNorthPointer", right - kTarget, kMargin, kTarget, kTarget, kMapPage, 16, false,
       SkinIcon::kNorth},
      {"RoavelOprtSpeedBar_0", kMargin, bottom - 2 * kTarget - kMargin, 112, kTarget, kMapPage, 22, true,
       SkinIcon::kNone, 0, "", "km/h"},
      {"RoavelOprtScaler_A_Auto", kMargin + 144, bottom - kTarget, 124, kTarget, kMapPage, 18, true},
      {"RoavelOprtScaler_A_Manul", kMargin + 144, bottom - kTarget, 124, kTarget, kMapPage, 18, true},
      {"RoavelStatBar", kMargin + 276, bottom - kTarget, right - 216 - (kMargin + 276), kTarget, kMapPage, 20},
      {"RoavelDistBar", right - 208, bottom - kTarget, 100, kTarget, kMapPage, 20, true, SkinIcon::kNone, 0, "",
       "km"},
      {"RoavelDistBar_N", right - 208, bottom - kTarget, 100, kTarget, kMapPage, 20, true},
      {"RoavelTimeBar", right - 100, bottom - kTarget, 100, kTarget, kMapPage, 20, true},
      {"RoavelTimeBar_N", right - 100, bottom - kTarget, 100, kTarget, kMapPage, 20, true},
  };

  d.settings = {
      {"Start_Page_0", {"-1", "0"}},  // the map page first
      {"Show_StatBar_NoRouteLine", {"0"}},
      {"Page_NoReloadRoute", {"1"}},
      {"Use_ClassZoom", {"0"}},
      {"Use_MoveToCenter_Zoom", {"1"}},
      {"OprtBtnSnd", {"0"}},
      {"RemoteCtlSelColor", {"255", "214", "0"}},
  };
  AddPlugInPages(&d);
  d.pages.push_back(RoadsPage(width));
  AddVoicePage(&d);
  return d;
}

}  // namespace tools
