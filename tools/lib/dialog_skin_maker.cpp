#include "tools/lib/dialog_skin_maker.h"

#include <algorithm>
#include <cmath>

#include "tools/lib/dialog_skin_writer.h"
#include "tools/lib/text_codes.h"

namespace tools {

namespace {

constexpr int32_t kEditFont = -30;
constexpr int32_t kListFont = -24;
constexpr int32_t kLabelSize = 18;
constexpr int32_t kTitleSize = 26;
constexpr int32_t kKeyCancel = 27;
constexpr int32_t kKeyOk = 13;
constexpr int32_t kKeyPageUp = 33;
constexpr int32_t kKeyPageDown = 34;
constexpr int32_t kKeyLineUp = 38;
constexpr int32_t kKeyLineDown = 40;
constexpr int32_t kMapPage = 32;  // the go-to-map button's page

// A place of the 800 x 480 design, scaled to the screen.
struct Scale {
  double sx, sy;
  int32_t X(double v) const { return static_cast<int32_t>(std::lround(v * sx)); }
  int32_t Y(double v) const { return static_cast<int32_t>(std::lround(v * sy)); }
  SkinRect Rect(double l, double t, double r, double b) const { return {X(l), Y(t), X(r), Y(b)}; }
};

SkinColour ColourOf(uint32_t bgr) {
  return {static_cast<int32_t>(bgr & 0xFF), static_cast<int32_t>((bgr >> 8) & 0xFF),
          static_cast<int32_t>((bgr >> 16) & 0xFF)};
}


// A button face as the panel's buttons are drawn.
SkinButton Face(const SkinRect& r, SkinIcon icon, const char* zh, const char* en) {
  SkinButton b;
  b.width = r.right - r.left;
  b.height = r.bottom - r.top;
  b.icon = icon;
  b.labelZh = zh;
  b.labelEn = en;
  return b;
}

class Writer {
 public:
  Writer(const SkinPalette& p, const LabelFace& f, const SkinOptions& o, SkinFiles* out)
      : p_(p), face_(f), o_(o), out_(out) {}

  void Put(const std::string& name, const std::string& bytes) { out_->members[name] = bytes; }
  void Picture(const std::string& name, const SkinCanvas& c) { Put(name, SkinPicture(c, p_, o_)); }
  // "<prefix>Up.B" style pictures of a button in its states.
  void States(const std::string& up, const std::string& down, const std::string& disabled,
              const SkinButton& button) {
    const SkinButton b = SkinLabelled(button, o_);
    Picture(up, SkinPaintButton(b, SkinButtonState::kNormal, p_, face_));
    Picture(down, SkinPaintButton(b, SkinButtonState::kPressed, p_, face_));
    if (!disabled.empty()) Picture(disabled, SkinPaintButton(b, SkinButtonState::kDisabled, p_, face_));
  }
  // A skin button: its two pictures and its region file.
  void Skin(const std::string& name, const SkinRect& r, const SkinButton& face, int32_t tab,
            const std::string& value1 = "") {
    States(name + "_U.B", name + "_D.B", "", face);
    SkinButtonText t;
    t.textSize = kLabelSize;
    t.x = r.left;
    t.y = r.top;
    t.value1 = value1;
    t.text = ColourOf(p_.ink);
    t.pressedText = ColourOf(p_.page);
    if (tab >= 0) t.keys = {{"iMyTab", {std::to_string(tab)}}};
    Put(name + ".R", SkinButtonRegion(t));
  }
  // A label: a text place without pictures.
  void Label(const std::string& name, const SkinRect& r) {
    SkinButtonText t;
    t.textSize = kLabelSize;
    t.x = r.left;
    t.y = r.top;
    t.sizeAndText = {r.right - r.left, r.bottom - r.top};
    t.text = ColourOf(p_.ink);
    Put(name + ".R", SkinButtonRegion(t));
  }
  SkinCanvas Plate(int32_t w, int32_t h, uint32_t fill, float radius, float opacity = 1.0f) const {
    SkinCanvas c(w, h);
    c.RoundRect(0, 0, static_cast<float>(w), static_cast<float>(h), radius, fill, opacity);
    return c;
  }
  const SkinPalette& palette() const { return p_; }
  const LabelFace& face() const { return face_; }
  const SkinOptions& options() const { return o_; }

 private:
  const SkinPalette& p_;
  const LabelFace& face_;
  const SkinOptions& o_;
  SkinFiles* out_;
};

// The list of a layout: rows, page buttons and their pictures.
void List(Writer& w, const Scale& s, const std::string& name, int rows, double rowTop) {
  const SkinPalette& p = w.palette();
  LstLayoutText lst;
  lst.background = ColourOf(p.page);
  lst.fontHeight = kListFont;
  lst.rowText = ColourOf(p.ink);
  lst.currentRowText = ColourOf(p.page);
  lst.list = s.Rect(16, rowTop, 476, rowTop + 72 * rows);
  lst.values[2] = kKeyLineUp;
  lst.values[3] = kKeyLineDown;
  const SkinRect up = s.Rect(488, 80, 632, 144), down = s.Rect(644, 80, 788, 144);
  lst.previous = up;
  lst.previousKey = kKeyPageUp;
  lst.next = down;
  lst.nextKey = kKeyPageDown;
  lst.rowsPerPage = rows;
  for (int r = 0; r < rows; ++r) lst.rows.push_back(s.Rect(16, rowTop + 72 * r, 476, rowTop + 72 * r + 64));
  lst.keys = {{"Trans_List", {"1"}}, {"Trans_PageBtn", {"1"}}};
  w.Put(name + "Lst.T", SkinLstLayout(lst));
  const SkinRect& row = lst.rows[0];
  const int32_t rw = row.right - row.left, rh = row.bottom - row.top;
  SkinCanvas line = w.Plate(rw, rh, p.face, rh / 5.0f);
  line.RoundFrame(0, 0, static_cast<float>(rw), static_cast<float>(rh), rh / 5.0f, 2, p.edge);
  w.Picture(name + "LstLine.B", line);
  SkinCanvas current = w.Plate(rw, rh, p.facePressed, rh / 5.0f);
  current.RoundFrame(0, 0, static_cast<float>(rw), static_cast<float>(rh), rh / 5.0f, 3, p.focus);
  w.Picture(name + "LstCurLine.B", current);
  w.States(name + "LstPrevUp.B", name + "LstPrevDown.B", name + "LstPrevDisab.B",
           Face(up, SkinIcon::kUp, "上页", "Up"));
  w.States(name + "LstNextUp.B", name + "LstNextDown.B", name + "LstNextDisab.B",
           Face(down, SkinIcon::kDown, "下页", "Down"));
}

// A dialog layout: the edit field with Cancel and OK beside it; `cells`
// adds the soft keyboard row.
//
// Every keyboard of the input method leaves the same parts of the screen in
// sight (tools/lib/keyboard_layouts.h): the letters lie under y 300 across
// the screen, the number and handwriting pads in the column right of the
// list from y 148. What a driver needs while writing lies above and left
// of both: the edit, Cancel and OK in the top row, the list's first three
// rows under it, its page buttons at the top of the right column.
void Layout(Writer& w, const Scale& s, const std::string& name, bool cells) {
  const SkinPalette& p = w.palette();
  BtnLayoutText btn;
  btn.background = ColourOf(p.page);
  btn.fontHeight = kEditFont;
  btn.text = ColourOf(p.ink);
  btn.edits = {s.Rect(16, 12, 292, 68), {0, 0, 0, 0}};
  btn.previous = s.Rect(300, 8, 384, 72);
  btn.previousKey = kKeyCancel;
  btn.next = s.Rect(392, 8, 476, 72);
  btn.nextKey = kKeyOk;
  btn.keys = {{"AllRect", {"0", "0", std::to_string(s.X(800)), std::to_string(s.Y(480))}},
              {"Edit1_BKG_Color", {"255", "255", "250"}},
              {"Edit1_TXT_Color", {"10", "20", "40"}},
              {"Edit1_NameOfKB", {"RoavelKB"}}};
  if (cells) {
    // The quick keys type what place names often hold that the soft
    // keyboard makes slow: in Chinese the closing characters of roads,
    // streets, districts, cities and villages; for Western names (the
    // English skins) the hyphen of double names and the accented capitals
    // of the single-byte Latin code pages (the search compares upper case).
    struct Key {
      const char16_t* zh;
      const char16_t* en;
      int32_t code;
      SkinIcon icon;
    };
    static const Key kChinese[] = {{u"路", u"", u'路', SkinIcon::kNone}, {u"街", u"", u'街', SkinIcon::kNone},
                                   {u"区", u"", u'区', SkinIcon::kNone}, {u"市", u"", u'市', SkinIcon::kNone},
                                   {u"村", u"", u'村', SkinIcon::kNone}};
    static const Key kWestern[] = {{u"", u"-", u'-', SkinIcon::kNone}, {u"", u"À", u'À', SkinIcon::kNone},
                                   {u"", u"É", u'É', SkinIcon::kNone}, {u"", u"È", u'È', SkinIcon::kNone},
                                   {u"", u"Ò", u'Ò', SkinIcon::kNone}};
    const Key* quick = w.options().english ? kWestern : kChinese;
    const Key controls[] = {{u"", u"", 8, SkinIcon::kErase}, {u"", u"", 0, SkinIcon::kKeyboard}};
    constexpr int kQuick = 5;
    std::vector<Key> keys(quick, quick + kQuick);
    keys.insert(keys.end(), std::begin(controls), std::end(controls));
    const int kKeys = static_cast<int>(keys.size());
    for (int k = 0; k < kKeys; ++k) {
      const bool control = k == kKeys - 1;  // the keyboard's switch
      const std::string key = std::string(control ? "cbtn_" : "wbtn_") + std::to_string(k);
      const SkinRect r = s.Rect(16 + 66 * k, 372, 16 + 66 * k + 60, 436);
      SkinButton face = Face(r, keys[k].icon, "", "");
      if (keys[k].zh[0]) face.labelZh = Utf8Of(keys[k].zh);
      if (keys[k].en[0]) face.labelEn = Utf8Of(keys[k].en);
      w.States(name + "_" + key + "_U.B", name + "_" + key + "_D.B", "", face);
      // x, y, width, height, name, display, press, key or action, spare, wave, variable.
      btn.keys.push_back({key,
                          {std::to_string(r.left), std::to_string(r.top), std::to_string(r.right - r.left),
                           std::to_string(r.bottom - r.top), "key" + std::to_string(k), "1", "1",
                           std::to_string(keys[k].code), "0", "", "", "", ""}});
    }
  }
  w.Put(name + "Btn.T", SkinBtnLayout(btn));
  // Beside the edit there is room for their pictures alone, the cross and
  // the check, as large as on any button.
  w.States(name + "BtnPrevUp.B", name + "BtnPrevDown.B", "", Face(btn.previous, SkinIcon::kCross, "", ""));
  w.States(name + "BtnNextUp.B", name + "BtnNextDown.B", "", Face(btn.next, SkinIcon::kCheck, "", ""));
}

// A button of a message window: the id it answers, its key (0 none), its face.
struct MessageButton {
  int id;
  int key;
  SkinIcon icon;
  const char* zh;
  const char* en;
};

// A message window: its layout text and pictures.
void MessageWindow(Writer& w, const Scale& s, const std::string& name, const char* zh, const char* en,
                   const std::vector<MessageButton>& buttons) {
  const SkinPalette& p = w.palette();
  const int32_t width = s.X(460), height = s.Y(220);
  // The window copies its whole background, corners too, and draws a
  // button's own picture only while it flashes: the background is square
  // and shows the buttons.
  SkinCanvas back = w.Plate(width, height, p.page, 0);
  back.RoundFrame(0, 0, static_cast<float>(width), static_cast<float>(height), 18, 4, p.focus);
  if (w.options().english) {  // the English title alone, in the Chinese one's place and size
    back.Text(w.face(), en, kTitleSize, width / 2.0f, s.Y(56), p.ink);
  } else {
    back.Text(w.face(), zh, kTitleSize, width / 2.0f, s.Y(56), p.ink);
    back.Text(w.face(), en, kLabelSize + 2, width / 2.0f, s.Y(96), p.ink);
  }
  MessageWindowText t;
  t.x = s.X(170);
  t.y = s.Y(130);
  t.width = width;
  t.height = height;
  t.background = name + "_BK.B";
  const int count = static_cast<int>(buttons.size());
  const int32_t bw = s.X(136), bh = s.Y(64), gap = (width - count * bw) / (count + 1);
  for (int i = 0; i < count; ++i) {
    const MessageButton& b = buttons[i];
    const std::string image = name + "_Btn" + std::to_string(i);
    const SkinRect r{gap + i * (bw + gap), height - bh - s.Y(18), gap + i * (bw + gap) + bw, height - s.Y(18)};
    const SkinButton face = SkinLabelled(Face(r, b.icon, b.zh, b.en), w.options());
    w.States(image + ".B", image + "_D.B", "", face);
    back.Over(SkinPaintButton(face, SkinButtonState::kNormal, p, w.face()), r.left, r.top);
    t.buttons.push_back({image, b.id, b.key, r.left, r.top, bw, bh});
  }
  w.Picture(name + "_BK.B", back);
  w.Put(name + ".T", SkinMessageWindow(t));
}

}  // namespace

bool MakeDialogSkin(const DialogSkinLayout& l, const SkinPalette& palette, const LabelFace& face,
                    const SkinOptions& options, SkinFiles* out) {
  if (!face.open()) return false;
  const Scale s{l.width / 800.0, l.height / 480.0};
  Writer w(palette, face, options, out);
  // The common layout: the edit field, five rows a page, OK and Cancel.
  SkinCanvas back(l.width, l.height);
  back.RoundRect(0, 0, static_cast<float>(l.width), static_cast<float>(l.height), 0, palette.page);
  back.RoundRect(static_cast<float>(s.X(482)), 0, static_cast<float>(l.width), static_cast<float>(l.height), 0,
                 palette.bar, 0.25f);
  w.Picture("RoavelMsgDlg_BK.B", back);
  Layout(w, s, "RoavelMsgDlg", false);
  List(w, s, "RoavelMsgDlg", 5, 80);
  // The select-map and post-map dialogs: four rows and the soft keyboard row.
  for (const char* dialog : {"RoavelSelect_MapA", "RoavelQueryPostMap"}) {
    w.Picture(std::string(dialog) + "_BK.B", back);
    Layout(w, s, dialog, true);
    List(w, s, dialog, 4, 80);
  }
  // The plug-ins' search lists: the default one and the route editor's
  // save and import.
  for (const char* dialog : {"RoavelQueryBus_A", "RoavelQueryWP_SvLJ_A", "RoavelQueryWP_ImLJ_A"}) {
    w.Picture(std::string(dialog) + "_BK.B", back);
    Layout(w, s, dialog, false);
    List(w, s, dialog, 5, 80);
  }
  // Tabs, labels and the go-to-map button.
  w.Label("RoavelMsgDlgLab_MapName", s.Rect(488, 10, 788, 40));
  w.Label("RoavelMsgDlgLab_RstNumb", s.Rect(488, 42, 788, 72));
  // The distance column of the result lists: kilometres at the right end of
  // the first row, moved onto every row.
  w.Label("RoavelMsgDlgLst_Dist", s.Rect(380, 80, 464, 144));
  struct Tab {
    const char* name;
    SkinRect rect;
    SkinIcon icon;
    const char* zh;
    const char* en;
  } const tabs[] = {{"SelectPoi", s.Rect(488, 152, 632, 208), SkinIcon::kSearch, "地名", "Places"},
                    {"SelectMap", s.Rect(644, 152, 788, 208), SkinIcon::kMapMode, "地区", "Areas"},
                    {"SelectRnt", s.Rect(488, 216, 632, 272), SkinIcon::kClock, "最近", "Recent"},
                    {"SelectFav", s.Rect(644, 216, 788, 272), SkinIcon::kStar, "收藏", "Saved"},
                    {"RoavelMsgDlgSelect_Rds", s.Rect(488, 280, 632, 336), SkinIcon::kRoute, "道路", "Roads"}};
  int tabIndex = 0;
  for (const Tab& t : tabs) w.Skin(t.name, t.rect, Face(t.rect, t.icon, t.zh, t.en), tabIndex++);
  const SkinRect goMap = s.Rect(644, 280, 788, 336);
  w.Skin("RoavelMsgDlgBtnGoMap", goMap, Face(goMap, SkinIcon::kBack, "地图", "Map"), tabIndex++,
         std::to_string(kMapPage));
  // The please-wait panel.
  const SkinRect wait = s.Rect(100, 180, 392, 300);
  SkinCanvas waitPicture = w.Plate(wait.right - wait.left, wait.bottom - wait.top, palette.face, 16);
  waitPicture.Text(face, SkinWords("请稍候  Please wait", options), kLabelSize + 4, (wait.right - wait.left) / 2.0f,
                   (wait.bottom - wait.top) / 2.0f, palette.ink);
  w.Picture("RoavelMsgDlg_Wait_U.B", waitPicture);
  SkinButtonText waitText;
  waitText.x = wait.left;
  waitText.y = wait.top;
  w.Put("RoavelMsgDlg_Wait.R", SkinButtonRegion(waitText));
  // The message windows of the dialogs' questions.
  const MessageButton remove{1, kKeyOk, SkinIcon::kErase, "删除", "Delete"};
  const MessageButton all{3, 0, SkinIcon::kErase, "全部", "All"};
  const MessageButton cancel{2, kKeyCancel, SkinIcon::kCross, "取消", "Cancel"};
  MessageWindow(w, s, "RoavelDeleteMsgDlg", "删除这一项?", "Delete this one?", {remove, all, cancel});
  MessageWindow(w, s, "RoavelDeleteEditMsgDlg", "删除还是编辑?", "Delete or edit?",
                {remove, {2, 0, SkinIcon::kFlag, "编辑", "Edit"}, all});
  for (const char* sure : {"RoavelMsgDlgDelAllFav_OK", "RoavelMsgDlgDelAllRnt_OK", "RoavelMsgDlgDelAllTce_OK"})
    MessageWindow(w, s, sure, "全部删除?", "Delete them all?", {{1, kKeyOk, SkinIcon::kCheck, "确定", "OK"}, cancel});
  // Text tables: the address index's categories, the nearby index's, the road classes.
  // Each category names its classes as a map's style does: the Chinese
  // label in a map of Chinese names, its Latin letters in a map of Western
  // names (a single-byte code page; the style keeps 11 bytes of it), and
  // the English key.
  const std::vector<std::pair<std::u16string, std::u16string>> categories = {
      {u"餐饮 Food", u"餐饮,food,can yin,"},          {u"住宿 Hotels", u"宾馆,hotel,bin guan,"},
      {u"购物 Shops", u"购物,shop,gou wu,"},          {u"银行 Banks", u"银行,bank,yin xing,"},
      {u"加油站 Fuel", u"加油站,fuel,jia you,"}, {u"医院 Hospitals", u"医院,hospital,yi yuan,"},
      {u"学校 Schools", u"学校,school,xue xiao,"},    {u"景点 Sights", u"景点,attraction,jing dian,"}};
  w.Put("TxIndexW.T", SkinTextTableWide(categories));
  w.Put("TxNearIndexW.T", SkinTextTableWide(categories));
  w.Put("RoavelMsgDlg_TxRoadsW.T", SkinTextTableWide({{u"道路 Roads", u""}}));
  std::vector<MapListTableRow> places;
  for (const DialogSkinPlace& place : l.places) places.push_back({u"POI", place.caption, place.lon, place.lat});
  w.Put("RoavelMsgDlg_MapListW.T", SkinMapListTable(places));
  return true;
}

}  // namespace tools
