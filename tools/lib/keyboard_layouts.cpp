#include "tools/lib/keyboard_layouts.h"

#include <locale.h>
#include <wctype.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>
#include <string_view>

#include "tools/lib/bmp_writer.h"
#include "tools/lib/skin_maker.h"
#include "tools/lib/text_codes.h"

namespace tools {
namespace {

// Where the keyboards lie on the 800 x 480 screen, beside the dialogs'
// result list (rows 16..476 wide, 64 high every 72 pixels from y 80, five
// a page, the page buttons at the right from y 80 to 144).
//
// The letters need the whole width (ten keys a row, 80 pixels each) and so
// lie under the list: three rows of keys, digits being one tap away on the
// number pad, leave the list's first three rows in sight (the third ends at
// y 288). The number pad and the handwriting pad need no more than the
// column right of the list, under its page buttons, so a whole page of
// rows stays in sight while they are open, and paging never skips a row
// hidden behind them.
constexpr int32_t kScreenWidth = 800;
constexpr int32_t kScreenHeight = 480;
constexpr int32_t kLettersTop = 300;
constexpr int32_t kColumnLeft = 482;  // right of the list's rows
constexpr int32_t kColumnTop = 148;   // under the list's page buttons
constexpr int32_t kColumnWidth = kScreenWidth - kColumnLeft;
constexpr int32_t kColumnHeight = kScreenHeight - kColumnTop;
constexpr int32_t kGap = 4;
constexpr int32_t kRowHeight = 60;  // a letter row: a 56-pixel key and a gap

// Code page 1251, whose maps get the Cyrillic letters; the Latin letters
// beside them are the layout "RoavelKB" + kLatinSuffix.
constexpr int32_t kCyrillicCodePage = 1251;
constexpr char kLatinSuffix[] = "Lat";

KeyboardKey Plain(uint16_t code, std::string label) {
  KeyboardKey k;
  k.code = code;
  k.label = std::move(label);
  return k;
}

KeyboardKey Switch(std::string suffix, std::string label) {
  KeyboardKey k;
  k.kind = KeyboardKey::kSwitch;
  k.suffix = std::move(suffix);
  k.label = std::move(label);
  return k;
}

// Lays a row of keys across `width` by their relative widths, the row
// `row` of rows `height` pixels high.
std::vector<KeyboardKey> Row(std::vector<KeyboardKey> keys, const std::vector<int>& weights, int row,
                             int32_t width = kScreenWidth, int32_t height = kRowHeight) {
  int total = 0;
  for (int w : weights) total += w;
  int x = 0, used = 0;
  for (size_t i = 0; i < keys.size(); ++i) {
    used += weights[i];
    const int right = width * used / total;
    keys[i].left = x + kGap / 2;
    keys[i].right = right - kGap / 2;
    keys[i].top = row * height + kGap / 2;
    keys[i].bottom = (row + 1) * height - kGap / 2;
    x = right;
  }
  return keys;
}

std::vector<KeyboardKey> Letters(std::string_view letters) {
  std::vector<KeyboardKey> keys;
  for (char c : letters) keys.push_back(Plain(static_cast<uint16_t>(c), std::string(1, c)));
  return keys;
}

// Letters of the Basic Multilingual Plane, each sending its UTF-16 code
// (the dialogs turn it into the map's code page).
std::vector<KeyboardKey> Letters(std::u16string_view letters) {
  std::vector<KeyboardKey> keys;
  for (char16_t c : letters) keys.push_back(Plain(static_cast<uint16_t>(c), Utf8Of(std::u16string_view(&c, 1))));
  return keys;
}

std::string Rgb(uint32_t c) {
  return std::to_string(c & 255) + "," + std::to_string((c >> 8) & 255) + "," + std::to_string((c >> 16) & 255) + ",";
}

const uint32_t kBack = SkinRgb(32, 36, 44), kKey = SkinRgb(70, 78, 92), kKeyDown = SkinRgb(255, 176, 32),
               kInk = SkinRgb(255, 255, 255), kPad = SkinRgb(245, 245, 240), kPadInk = SkinRgb(20, 20, 120);

// A layout of letters across the screen's lowest rows, without its rows.
KeyboardLayout LettersLayout(const std::string& name) {
  KeyboardLayout kb;
  kb.name = name;
  kb.x = 0;
  kb.y = kLettersTop;
  kb.width = kScreenWidth;
  kb.height = kScreenHeight - kLettersTop;
  kb.settings = {"CUR_K_BRD_COLOR," + Rgb(kKeyDown)};
  return kb;
}

// The Cyrillic letters in the Russian rows, ё after ъ: thirteen keys in
// the first row and twelve in the others, the space and the switch keys
// sharing the lowest row with nine letters.
KeyboardLayout CyrillicLetters() {
  KeyboardLayout kb = LettersLayout("RoavelKB");
  kb.rows.push_back(Row(Letters(u"йцукенгшщзхъё"), std::vector<int>(13, 1), 0));
  auto second = Letters(u"фывапролджэ");
  second.push_back(Plain(8, "<-"));
  kb.rows.push_back(Row(second, {2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 3}, 1));
  auto third = Letters(u"ячсмитьбю");
  third.push_back(Plain(' ', "__"));
  third.push_back(Switch("Num", "123"));
  third.push_back(Switch(kLatinSuffix, "abc"));
  kb.rows.push_back(Row(third, {2, 2, 2, 2, 2, 2, 2, 2, 2, 4, 2, 2}, 2));
  return kb;
}

// The pages of accented letters: "RoavelKBAcc", "RoavelKBAcc2", ... Each
// lays its letters in code order over three rows of as many keys as the
// page needs (10 to 13, so keys stay 57 to 76 pixels wide), the last row
// ending with the backspace, the keys back to the letters and to the
// digits and, with more than one page, the key to the next (the last
// page's leads to the first).
std::vector<KeyboardLayout> AccentPages(std::u16string letters) {
  std::vector<KeyboardLayout> pages;
  if (letters.empty()) return pages;
  std::sort(letters.begin(), letters.end());
  constexpr size_t kControls = 3;  // backspace, letters, digits
  const size_t single = kAccentPageKeys - kControls;
  const size_t perPage = letters.size() <= single ? single : single - 1;
  const size_t count = (letters.size() + perPage - 1) / perPage;
  const auto suffix = [](size_t page) {
    return page == 0 ? std::string(kAccentSuffix) : kAccentSuffix + std::to_string(page + 1);
  };
  for (size_t page = 0; page < count; ++page) {
    std::vector<KeyboardKey> keys =
        Letters(std::u16string_view(letters).substr(page * perPage, perPage));
    keys.push_back(Plain(8, "<-"));
    keys.push_back(Switch("", "abc"));
    keys.push_back(Switch("Num", "123"));
    if (count > 1) keys.push_back(Switch(page + 1 < count ? suffix(page + 1) : suffix(0), "..."));
    const size_t perRow = std::clamp<size_t>((keys.size() + 2) / 3, 10, kAccentRowKeys);
    KeyboardLayout kb = LettersLayout("RoavelKB" + suffix(page));
    // Letters fill the rows in order; the controls end the last row, which
    // holds what the first two leave.
    const size_t letterCount = keys.size() - kControls - (count > 1 ? 1 : 0);
    const size_t lastRow = std::min(letterCount, 2 * perRow);
    std::vector<std::vector<KeyboardKey>> rows(3);
    for (size_t i = 0; i < keys.size(); ++i) rows[i < lastRow ? i / perRow : 2].push_back(keys[i]);
    int row = 0;
    for (auto& r : rows) {
      if (r.empty()) continue;
      // Keys of one size on every row, from the left.
      const auto width = static_cast<int32_t>(kScreenWidth * r.size() / perRow);
      kb.rows.push_back(Row(r, std::vector<int>(r.size(), 1), row, width));
      ++row;
    }
    pages.push_back(kb);
  }
  return pages;
}

// Pictures of a layout, keys up or down.
std::string Picture(const KeyboardLayout& l, const LabelFace& face, bool down) {
  SkinCanvas c(l.width, l.height);
  c.RoundRect(0, 0, static_cast<float>(l.width), static_cast<float>(l.height), 0, kBack);
  for (const auto& row : l.rows)
    for (const KeyboardKey& k : row) {
      c.RoundRect(static_cast<float>(k.left), static_cast<float>(k.top), static_cast<float>(k.right),
                  static_cast<float>(k.bottom), 8, down ? kKeyDown : kKey);
      c.Text(face, k.label, 26, (k.left + k.right) / 2.0f, (k.top + k.bottom) / 2.0f, down ? kBack : kInk);
    }
  for (const std::string& s : l.settings) {
    if (s.rfind("Pen_Rect,", 0) != 0) continue;
    int x = 0, y = 0, w = 0, h = 0;
    if (std::sscanf(s.c_str(), "Pen_Rect,%d,%d,%d,%d,", &x, &y, &w, &h) == 4) {
      c.RoundRect(static_cast<float>(x), static_cast<float>(y), static_cast<float>(x + w),
                  static_cast<float>(y + h), 6, kPad);
      c.Line(x + 10.0f, y + h / 2.0f, x + w - 10.0f, y + h / 2.0f, 1, SkinRgb(200, 200, 200));
      c.Line(x + w / 2.0f, y + 10.0f, x + w / 2.0f, y + h - 10.0f, 1, SkinRgb(200, 200, 200));
    }
  }
  return Bmp_WriteRgb(c.Flatten(kBack), 24);
}

}  // namespace

KeyboardLetters Keyboard_LettersOf(int32_t codePage) {
  return codePage == kCyrillicCodePage ? KeyboardLetters::kCyrillic : KeyboardLetters::kLatin;
}

std::vector<KeyboardLayout> Keyboard_DemoLayouts(const std::string& dictionary, KeyboardHandwriting handwriting,
                                                 KeyboardLetters letters, const std::u16string& accents) {
  const bool cyrillic = letters == KeyboardLetters::kCyrillic;
  const bool accented = !accents.empty() && !cyrillic;
  // The key to the accents, labelled with the three most used.
  const std::string accentLabel = Utf8Of(std::u16string_view(accents).substr(0, 3));
  const bool pad = handwriting != KeyboardHandwriting::kNone && !cyrillic;
  // The key to the pad, labelled in the install's language.
  const std::string writeLabel = handwriting == KeyboardHandwriting::kLatin ? "Write" : "写";
  std::vector<KeyboardLayout> out;
  if (cyrillic) out.push_back(CyrillicLetters());
  // The Latin letters: the layout the keyboard opens with, or beside the
  // Cyrillic letters, with their space and switch keys where those have
  // theirs.
  KeyboardLayout kb = LettersLayout(cyrillic ? std::string("RoavelKB") + kLatinSuffix : "RoavelKB");
  kb.rows.push_back(Row(Letters("qwertyuiop"), std::vector<int>(10, 1), 0));
  auto second = Letters("asdfghjkl");
  second.push_back(Plain(8, "<-"));
  kb.rows.push_back(Row(second, {2, 2, 2, 2, 2, 2, 2, 2, 2, 3}, 1));
  auto third = Letters("zxcvbnm");
  third.push_back(Plain(' ', "__"));
  third.push_back(Switch("Num", "123"));
  if (cyrillic) {
    third.push_back(Switch("", "абв"));
    // The space takes the room of the two letters fewer.
    kb.rows.push_back(Row(third, {2, 2, 2, 2, 2, 2, 2, 8, 2, 2}, 2));
  } else if (pad && accented) {
    // The accents' key takes room from the space and the two keys beside
    // it; the letters keep their size.
    third.insert(third.end() - 1, Switch(kAccentSuffix, accentLabel));
    third.push_back(Switch("Hw", writeLabel));
    kb.rows.push_back(Row(third, {6, 6, 6, 6, 6, 6, 6, 9, 7, 7, 7}, 2));
  } else if (pad) {
    third.push_back(Switch("Hw", writeLabel));
    kb.rows.push_back(Row(third, {2, 2, 2, 2, 2, 2, 2, 4, 3, 3}, 2));
  } else if (accented) {
    // The accents' key takes the pad key's room.
    third.insert(third.end() - 1, Switch(kAccentSuffix, accentLabel));
    kb.rows.push_back(Row(third, {2, 2, 2, 2, 2, 2, 2, 4, 3, 3}, 2));
  } else {
    // The letters stay where they are; the space takes the pad key's room.
    kb.rows.push_back(Row(third, {2, 2, 2, 2, 2, 2, 2, 7, 3}, 2));
  }
  out.push_back(kb);
  if (accented)
    for (KeyboardLayout& page : AccentPages(accents)) out.push_back(std::move(page));

  // Four rows of four keys, 75 x 79, in the column right of the list.
  KeyboardLayout num;
  num.name = "RoavelKBNum";
  num.x = kColumnLeft;
  num.y = kColumnTop;
  num.width = kColumnWidth;
  num.height = kColumnHeight;
  const int32_t numRow = kColumnHeight / 4;
  num.rows.push_back(Row(Letters("123-"), {1, 1, 1, 1}, 0, kColumnWidth, numRow));
  num.rows.push_back(Row(Letters("456,"), {1, 1, 1, 1}, 1, kColumnWidth, numRow));
  auto seventh = Letters("789");
  seventh.push_back(Plain(8, "<-"));
  num.rows.push_back(Row(seventh, {1, 1, 1, 1}, 2, kColumnWidth, numRow));
  std::vector<KeyboardKey> last = Letters("0.");
  last.push_back(Switch("", cyrillic ? "абв" : "abc"));
  if (cyrillic) {
    last.push_back(Switch(kLatinSuffix, "abc"));
    num.rows.push_back(Row(last, {1, 1, 1, 1}, 3, kColumnWidth, numRow));
  } else if (pad) {
    last.push_back(Switch("Hw", writeLabel));
    num.rows.push_back(Row(last, {1, 1, 1, 1}, 3, kColumnWidth, numRow));
  } else {
    num.rows.push_back(Row(last, {1, 1, 2}, 3, kColumnWidth, numRow));
  }
  num.settings = {"CUR_K_BRD_COLOR," + Rgb(kKeyDown)};
  out.push_back(num);
  if (!pad) return out;

  // The handwriting pad in the column right of the list: the writing area
  // (236 x 206, a character's square for a finger) with its three keys
  // beside it (letters, digits, backspace; a space a road name written by
  // hand never needs is on the letters), and ten candidates in a 5 x 2 grid
  // of 61 x 56 cells under them.
  KeyboardLayout hw;
  hw.name = "RoavelKBHw";
  hw.x = kColumnLeft;
  hw.y = kColumnTop;
  hw.width = kColumnWidth;
  hw.height = kColumnHeight;
  std::vector<KeyboardKey> keys{Switch("", "abc"), Switch("Num", "123"), Plain(8, "<-")};
  for (size_t i = 0; i < keys.size(); ++i) {
    keys[i].left = 246;
    keys[i].right = 314;
    keys[i].top = 6 + 70 * static_cast<int32_t>(i);
    keys[i].bottom = keys[i].top + 66;
  }
  hw.rows.push_back(keys);
  hw.settings = {
      "Pen_Rect,6,6,236,206,",
      "Pen_Charset_ALC," +
          std::to_string(handwriting == KeyboardHandwriting::kLatin ? kPadClassesLatin : kPadClassesChinese) + ",",
      "Pen_Wait_Time,400,",
      "Pen_Color," + Rgb(kPadInk),     "Pen_Width,4,",               "Pen_HZ_Rect,6,216,305,112,",
      "Pen_HZ_Height,40,",             "Pen_HZ_Weight,400,",         "Pen_HZ_Color," + Rgb(kInk),
      "Pen_HZ_Cur_Cand_Color," + Rgb(kKeyDown), "Pen_HZ_StartXY,6,216,", "Pen_HZ_SumXY,5,2,",
      "Pen_HZ_DXY,61,56,",            "Pen_HZ_CharSet,134,",         "Pen_HZ_Face_Name,WenQuanYi Micro Hei,",
      "Pen_Dic_Path," + dictionary + ",", "Min_MouseMove_X,3,",       "Min_MouseMove_Y,3,",
  };
  out.push_back(hw);
  return out;
}

std::u16string Keyboard_AccentLetters(const std::vector<std::pair<char32_t, int64_t>>& used,
                                      const std::vector<uint32_t>& codes) {
  locale_t utf8 = newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(0));
  if (!utf8) return {};
  const auto inPage = [&codes](char32_t c) {
    return codes.empty() || std::find(codes.begin(), codes.end(), static_cast<uint32_t>(c)) != codes.end();
  };
  std::map<char16_t, int64_t> count;
  for (const auto& [letter, n] : used) {
    if (letter < 0x80 || letter > 0xFFFF || (letter >= 0xD800 && letter < 0xE000)) continue;
    if (!iswalpha_l(static_cast<wint_t>(letter), utf8)) continue;
    char32_t small = static_cast<char32_t>(towlower_l(static_cast<wint_t>(letter), utf8));
    if (small < 0x80 || small > 0xFFFF || !inPage(small)) small = letter;
    if (small < 0x80) continue;
    count[static_cast<char16_t>(small)] += n;
  }
  freelocale(utf8);
  std::vector<std::pair<char16_t, int64_t>> order(count.begin(), count.end());
  std::stable_sort(order.begin(), order.end(), [](const auto& a, const auto& b) { return a.second > b.second; });
  std::u16string out;
  for (const auto& [letter, n] : order) out += letter;
  return out;
}

bool Keyboard_ReadLettersFile(const std::string& path, std::vector<std::pair<char32_t, int64_t>>* used) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  used->clear();
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty()) continue;
    const size_t space = line.find(' ');
    if (space == std::string::npos || space == 0) return false;
    const std::u16string letter = Utf16Of(std::string_view(line).substr(0, space));
    if (letter.size() != 1) return false;
    int64_t n = 0;
    std::istringstream number(line.substr(space + 1));
    if (!(number >> n) || n < 0) return false;
    used->push_back({letter[0], n});
  }
  return true;
}

std::string Keyboard_LayoutText(const KeyboardLayout& l) {
  std::string t = std::to_string(l.x) + "," + std::to_string(l.y) + ",\r\n";
  t += std::to_string(l.rows.size()) + ",\r\n";
  for (const auto& row : l.rows) {
    t += std::to_string(row.size()) + ",\r\n";
    for (const KeyboardKey& k : row) {
      if (k.kind == KeyboardKey::kCommand)
        t += "KB," + std::to_string(k.first) + "," + std::to_string(k.second) + ",";
      else if (k.kind == KeyboardKey::kSwitch)
        t += "ABC123," + k.suffix + ",0,0,";
      t += std::to_string(k.code) + "," + std::to_string(k.left) + "," + std::to_string(k.top) + "," +
           std::to_string(k.right) + "," + std::to_string(k.bottom) + ",\r\n";
    }
  }
  for (const std::string& s : l.settings) t += s + "\r\n";
  return t;
}

void Keyboard_AddLayout(const KeyboardLayout& l, const LabelFace& face, PkgWriter* package) {
  package->Add(l.name + ".B", Picture(l, face, false));
  package->Add(l.name + "_D.B", Picture(l, face, true));
  package->Add(l.name + ".T", Keyboard_LayoutText(l));
}

}  // namespace tools
