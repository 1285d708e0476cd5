/*
 * Composes a dialog skin as an ordered list of member names and bytes and writes it to a host
 * folder. WriteSkin takes the list from SkinEntries, which builds it from the options, or from
 * MakerEntries, which runs the skin maker and leaves aside the options that shape the small skin,
 * extraEntries included. The list then becomes loose files or one package. The rectangles are
 * plain numbers here while skin_at holds points inside them, so a button moved in one place must
 * be moved in the other.
 */
#include "tests/dialogs/skin_fixture.h"

#include <filesystem>

#include "platform/platform.h"
#include "tests/support/test_support.h"
#include "tools/lib/bmp_writer.h"
#include "tools/lib/dialog_skin_maker.h"
#include "tools/lib/dialog_skin_writer.h"

namespace test {

namespace {

// Gives the bytes of a 24-bit BMP of one colour, 0x00BBGGRR, inside a frame one pixel wide. Both
// sides must be at least 1, since the frame loops write the first and last row and column without
// a check.
std::string Picture(int w, int h, uint32_t colour) {
  tools::BmpPicture p;
  p.width = w;
  p.height = h;
  p.colours.assign(static_cast<size_t>(w) * h, colour);
  // A dark frame, so that the picture is plain to see on the screen.
  for (int x = 0; x < w; ++x) p.colours[x] = p.colours[static_cast<size_t>(h - 1) * w + x] = 0x00303030;
  for (int y = 0; y < h; ++y) p.colours[static_cast<size_t>(y) * w] = p.colours[static_cast<size_t>(y) * w + w - 1] = 0x00303030;
  return tools::Bmp_WriteRgb(p, 24);
}

tools::SkinButtonText Button(int x, int y, int w, int h, const std::string& v1 = "",
                             const std::string& v2 = "") {
  tools::SkinButtonText b;
  b.textSize = 18;
  b.x = x;
  b.y = y;
  b.value1 = v1;
  b.value2 = v2;
  b.sizeAndText = {w, h};
  return b;
}

}  // namespace

std::vector<std::pair<std::string, std::string>> SkinEntries(const SkinOptions& o) {
  std::vector<std::pair<std::string, std::string>> e;
  tools::BtnLayoutText btn;
  btn.background = {225, 232, 240};
  btn.fontHeight = -22;
  btn.edits = {{20, 20, 540, 70}, {0, 0, 0, 0}};
  // Edges are left, top, right, bottom: 560 to 670 and 400 to 460 make a 110 x 60 button, the size
  // of its pictures, with kCancelX, kCancelY (615, 430) at its centre.
  btn.previous = {560, 400, 670, 460};
  btn.previousKey = 27;
  btn.next = {680, 400, 790, 460};
  btn.nextKey = 13;
  btn.keys = {{"AllRect", {"0", "0", "800", "480"}},
              {"Show_InqBtn", {"1"}},
              {"Edit1_BKG_Color", {"255", "255", "255"}},
              {"Edit1_TXT_Color", {"0", "0", "0"}},
              {"Edit9_BKG_Color", {"255", "0", "0"}},  // no ninth edit: left alone
              {"Show_Btn_GoMap", {"0"}}};
  for (const std::string& k : o.extraKeys) btn.keys.push_back({k, {}});
  e.push_back({"RoavelMsgDlgBtn.T", tools::SkinBtnLayout(btn)});
  for (const char* state : {"Up", "Down"}) {
    e.push_back({std::string("RoavelMsgDlgBtnPrev") + state + ".B", Picture(110, 60, state[0] == 'U' ? 0x004060E0 : 0x00203080)});
    e.push_back({std::string("RoavelMsgDlgBtnNext") + state + ".B", Picture(110, 60, state[0] == 'U' ? 0x0040C040 : 0x00206020)});
  }
  tools::LstLayoutText lst;
  lst.background = {250, 250, 250};
  lst.fontHeight = -22;
  lst.rowText = {20, 20, 20};
  lst.currentRowText = {255, 255, 255};
  lst.list = {20, 90, 540, 470};
  lst.values[2] = 38;
  lst.values[3] = 40;
  lst.previous = {560, 100, 670, 160};
  lst.previousKey = 33;
  lst.next = {560, 180, 670, 240};
  lst.nextKey = 34;
  lst.rowsPerPage = o.rowsPerPage;
  // Five row places are written whatever rowsPerPage says. Each is 64 high in steps of 70: row 4
  // runs from 375 to 439, and RowY(4) is 405, inside it. The 520 x 64 line pictures below fit
  // these rows exactly.
  for (int r = 0; r < 5; ++r) lst.rows.push_back({20, 95 + 70 * r, 540, 159 + 70 * r});
  lst.keys = {{"Trans_List", {"1"}}};
  e.push_back({"RoavelMsgDlgLst.T", tools::SkinLstLayout(lst)});
  e.push_back({"RoavelMsgDlgLstLine.B", Picture(520, 64, 0x00F8F0E8)});
  e.push_back({"RoavelMsgDlgLstCurLine.B", Picture(520, 64, 0x00A05020)});
  e.push_back({"RoavelMsgDlgLstPrevUp.B", Picture(110, 60, 0x00C0C0C0)});
  e.push_back({"RoavelMsgDlgLstNextUp.B", Picture(110, 60, 0x00C0C0C0)});

  tools::SkinButtonText poi = Button(560, 20, 110, 60);
  // Tab 0 leads to tab 1 with key 39. The last-tab link of 77 lies beyond the 32 tab slots, so it
  // names no tab.
  poi.keys = {{"iMyTab", {"0"}}, {"uNextTabKey", {"39"}}, {"iNextTab", {"1"}}, {"iLastTab", {"77"}}};
  e.push_back({"SelectPoi.R", tools::SkinButtonRegion(poi)});
  // The pictures alone depend on placeTab; the region above stays, so the tab can be in the skin
  // without images.
  if (o.placeTab) {
    e.push_back({"SelectPoi_U.B", Picture(110, 60, 0x0000A0F0)});
    e.push_back({"SelectPoi_D.B", Picture(110, 60, 0x00005080)});
  }
  tools::SkinButtonText map = Button(680, 20, 110, 60);
  map.keys = {{"iMyTab", {"1"}}};
  e.push_back({"SelectMap.R", tools::SkinButtonRegion(map)});
  e.push_back({"SelectMap_U.B", Picture(110, 60, 0x00F0A000)});
  e.push_back({"RoavelMsgDlgLab_MapName.R", tools::SkinButtonRegion(Button(560, 250, 230, 30))});
  e.push_back({"RoavelMsgDlgLab_RstNumb.R", tools::SkinButtonRegion(Button(560, 330, 230, 30))});
  e.push_back({"RoavelMsgDlgBtnGoMap.R", tools::SkinButtonRegion(Button(680, 270, 110, 60, "5", "7"))});
  e.push_back({"RoavelMsgDlgBtnGoMap_U.B", Picture(110, 60, 0x008080F0)});

  // The branches differ in members as well as in rows: the nearby index exists only with
  // mapTables, and the roads table is wide there but byte text, under a name without the W,
  // otherwise.
  if (o.mapTables) {
    e.push_back({"TxIndexW.T", tools::SkinTextTableWide({{u"全部", u"All POI"}, {u"加油站", u"加油站,fuel,"}, {u"餐饮", u"餐饮,food,"}})});
    e.push_back({"TxNearIndexW.T", tools::SkinTextTableWide({{u"加油站", u"加油站,fuel,"}, {u"餐饮", u"餐饮,food,"}, {u"银行", u"银行,bank,"}})});
    e.push_back({"RoavelMsgDlg_TxRoadsW.T", tools::SkinTextTableWide({{u"道路", u""}})});
  } else {
    e.push_back({"TxIndexW.T", tools::SkinTextTableWide({{u"餐饮", u"1,"}, {u"住宿", u"2,"}})});
    e.push_back({"RoavelMsgDlg_TxRoads.T", tools::SkinTextTable({{"roads", "200,"}})});
  }
  if (o.listButtons) {
    auto cell = [&](const char* name, int x) {
      tools::SkinButtonText b = Button(x, skin_at::kCellTop, skin_at::kCellWidth, skin_at::kCellHeight);
      e.push_back({std::string(name) + ".R", tools::SkinButtonRegion(b)});
      e.push_back({std::string(name) + "_U.B", Picture(skin_at::kCellWidth, skin_at::kCellHeight, skin_at::kCellUp)});
      e.push_back({std::string(name) + "_D.B", Picture(skin_at::kCellWidth, skin_at::kCellHeight, skin_at::kCellDown)});
    };
    // The date cell ends at 300 + 110 = 410, ten pixels short of the column cells, so date and
    // time fit side by side in a row.
    cell("RoavelMsgDlgLst_Dist", skin_at::kColumnCellX);
    cell("RoavelQueryFavLst_Tel", skin_at::kColumnCellX);
    cell("RoavelMsgDlgRnt_Date", skin_at::kDateCellX);
    cell("RoavelMsgDlgRnt_Time", skin_at::kColumnCellX);
    // These buttons share one rectangle, centred on (735, 210), and differ by name and key; they
    // get no pictures.
    auto button = [&](const char* name, int key) {
      tools::SkinButtonText b = Button(680, 180, 110, 60);
      b.keyCode = key;
      e.push_back({std::string(name) + ".R", tools::SkinButtonRegion(b)});
    };
    button("RoavelMsgDlgChk_Dist", static_cast<int>(skin_at::kToggleKey));
    button("RoavelQueryRnt_DelBtn", static_cast<int>(skin_at::kDeleteKey));
    button("RoavelQueryTce_DelBtn", static_cast<int>(skin_at::kDeleteKey));
    // A 300 x 160 window at (250, 160) is centred on the 800 x 480 screen. AskBtn.B is 80 wide, so
    // buttons at 20, 110 and 200 end at 280, within the window's width.
    auto window = [&](const char* name, std::vector<tools::MessageWindowButton> buttons) {
      tools::MessageWindowText t;
      t.x = 250;
      t.y = 160;
      t.width = 300;
      t.height = 160;
      t.buttons = std::move(buttons);
      t.background = "AskBack.B";
      e.push_back({std::string(name) + ".T", tools::SkinMessageWindow(t)});
    };
    window("RoavelDeleteMsgDlg", {{"AskBtn", 1, static_cast<int>(skin_at::kAskOneKey), 20, 100, 0, 0},
                                  {"AskBtn", 2, VK_ESCAPE, 110, 100, 0, 0},
                                  {"AskBtn", 3, static_cast<int>(skin_at::kAskAllKey), 200, 100, 0, 0}});
    for (const char* name : {"RoavelMsgDlgDelAllRnt_OK", "RoavelMsgDlgDelAllTce_OK"})
      window(name, {{"AskBtn", 1, static_cast<int>(skin_at::kConfirmKey), 20, 100, 0, 0},
                    {"AskBtn", 2, VK_ESCAPE, 200, 100, 0, 0}});
    e.push_back({"AskBack.B", Picture(300, 160, 0x00C08040)});
    e.push_back({"AskBtn.B", Picture(80, 40, 0x0000C0C0)});
  }
  e.push_back({"RoavelMsgDlg_MapListW.T",
               tools::SkinMapListTable({{u"POI", u"清河广场", u"112.30", u"30.00"},
                                        {u"00000002", u"西城区", u"", u""},
                                        {u"POI", u"火车站", u"112.33", u"30.01"}})});
  // Extra entries are appended, not merged: a name the fixture already used then stands in the
  // list twice.
  e.insert(e.end(), o.extraEntries.begin(), o.extraEntries.end());
  return e;
}

// The maker's skin, drawn once for the test program.
const std::vector<std::pair<std::string, std::string>>& MakerEntries() {
  // The first call runs the lambda; later calls return the same vector, which lives until the
  // program ends, so the reference stays valid.
  static const std::vector<std::pair<std::string, std::string>> entries = [] {
    tools::LabelFace face;
    face.Open(tools::SkinLabelFontPath());
    tools::SkinFiles files;
    tools::DialogSkinLayout layout;
    layout.places = {{u"清河广场", u"112.30", u"30.00"}, {u"火车站", u"112.33", u"30.01"}};
    tools::MakeDialogSkin(layout, tools::DaySkinPalette(), face, {}, &files);
    return std::vector<std::pair<std::string, std::string>>(files.members.begin(), files.members.end());
  }();
  return entries;
}

void WriteSkin(const std::string& hostFolder, const SkinOptions& o) {
  std::filesystem::create_directories(hostFolder);
  // One arm gives a reference and the other a temporary, so the result is a copy and the maker's
  // shared list is not touched.
  const auto entries = o.fromMaker ? MakerEntries() : SkinEntries(o);
  if (o.loose) {
    for (const auto& [name, bytes] : entries) WriteHostFile(hostFolder + "/" + name, bytes);
    return;
  }
  tools::PkgWriter pkg;
  pkg.SetHeaderText("dialog skin");
  for (const auto& [name, bytes] : entries) pkg.Add(name, bytes);
  pkg.Save(hostFolder + "/ROAVEL_MSG_A.PKG");
}

}  // namespace test
