// The demo skin's description: the map page (32) with its bars at the
// edges, the menu (page 1) and its four pages (search, route, map mode,
// settings), for a driver at arm's length: touch targets of 56 x 56 pixels
// or more with gaps between them, labels of 16 pixels or more in Chinese and
// English.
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
  map.buttons = {zoomIn, zoomOut, menu};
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
  common.buttons = {escape};
  d.pages.push_back(common);

  d.pages.push_back(GridPage(kMenuPage, width, height, "菜单", "Menu",
                             {{"Search Menu", 2, SkinIcon::kSearch, "查找", "Search"},
                              {"Route Menu Page", 3, SkinIcon::kRoute, "路线", "Route"},
                              {"Map Mode Menu", 4, SkinIcon::kMapMode, "地图模式", "Map mode"},
                              {"Settings Menu", 5, SkinIcon::kSettings, "设置", "Settings"},
                              {"Zoom In Area", kShowMap, SkinIcon::kPlus, "窗选放大", "Zoom area"},
                              {"Back To Map", kShowMap, SkinIcon::kBack, "返回地图", "Map"}}));
  d.pages.push_back(GridPage(2, width, height, "查找", "Search",
                             {{"Address Road", 2, SkinIcon::kSearch, "道路", "Road"},
                              {"Address Book", 2, SkinIcon::kFlag, "地名", "Place"},
                              {"Near By", 2, SkinIcon::kCompass3D, "附近", "Nearby"},
                              {"Query Favourite", 2, SkinIcon::kStar, "收藏", "Favourites"},
                              {"Query RNT", 2, SkinIcon::kClock, "最近", "Recent"},
                              {"Back", kMenuPage, SkinIcon::kBack, "返回", "Back"}}));
  d.pages.push_back(GridPage(3, width, height, "路线", "Route",
                             {{"Route Map", kShowMap, SkinIcon::kRoute, "全程", "Whole route"},
                              {"Route List", 3, SkinIcon::kMenu, "路线列表", "Route list"},
                              {"Simulation", kShowMap, SkinIcon::kCar, "模拟", "Simulate"},
                              {"Short Time", 3, SkinIcon::kClock, "时间最短", "Fastest"},
                              {"Cancel Route", kShowMap, SkinIcon::kMinus, "取消路线", "Cancel"},
                              {"Back", kMenuPage, SkinIcon::kBack, "返回", "Back"}}));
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
                              {"Back", kMenuPage, SkinIcon::kBack, "返回", "Back"}}));
  d.pages.push_back(GridPage(5, width, height, "设置", "Settings",
                             {{"Hour12", 5, SkinIcon::kClock, "时钟", "Clock"},
                              {"Snd_Volume", 5, SkinIcon::kVolume, "音量", "Volume"},
                              {"Select Map", 5, SkinIcon::kMapMode, "选择地图", "Maps"},
                              {"Set As Home", 5, SkinIcon::kHome, "设为家", "Home"},
                              {"GPS_INFO", 5, SkinIcon::kCompass3D, "卫星", "GPS"},
                              {"Back", kMenuPage, SkinIcon::kBack, "返回", "Back"}}));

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
      {"RoavelOprtSpeedBar_0", kMargin, bottom - 2 * kTarget - kMargin, 72, kTarget, kMapPage, 22, true},
      {"RoavelOprtScaler_A_Auto", kMargin + 144, bottom - kTarget, 124, kTarget, kMapPage, 18, true},
      {"RoavelOprtScaler_A_Manul", kMargin + 144, bottom - kTarget, 124, kTarget, kMapPage, 18, true},
      {"RoavelStatBar", kMargin + 276, bottom - kTarget, right - 216 - (kMargin + 276), kTarget, kMapPage, 20},
      {"RoavelDistBar", right - 208, bottom - kTarget, 100, kTarget, kMapPage, 20, true},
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
  return d;
}

}  // namespace tools
