// Keyboard layouts of the input method, drawn by the skin maker and packed
// as "ROAVEL_LOAD_A.PKG": for every layout its keyboard picture (name +
// ".B"), the picture of its keys pressed (name + "_D.B") and its text
// (name + ".T": the window's place, the key rows with each key's code and
// rectangle, command and switch keys, and the handwriting pad's settings).
//
// The demo's layouts, for an 800 x 480 screen beside the dialogs' result
// list: "RoavelKB" (letters, space, backspace and two switch keys, three
// rows across the screen's lowest 180 pixels), "RoavelKBNum" (a number pad)
// and "RoavelKBHw" (a handwriting pad with its keys and a grid of ten
// candidates), these two in the column right of the list. Keys are at
// least 56 pixels wide and tall. An install whose names the dictionary
// cannot write has no handwriting pad and no key to it. An install of
// Cyrillic names has the Cyrillic letters as "RoavelKB" (the one the
// dialogs ask for) and the Latin letters beside them as "RoavelKBLat". An
// install of a map whose names hold accented letters has them on a page of
// their own, "RoavelKBAcc", a key away from the Latin letters.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "tools/lib/pkg_writer.h"
#include "tools/lib/skin_painter.h"

namespace tools {

struct KeyboardKey {
  enum Kind { kPlain, kCommand, kSwitch };
  Kind kind = kPlain;
  uint16_t code = 0;    // the character a plain key sends
  int32_t left = 0, top = 0, right = 0, bottom = 0;
  std::string label;    // UTF-8, painted on the key
  std::string suffix;   // switch keys: the layout "RoavelKB" + suffix
  int32_t first = 0, second = 0;  // command keys: their two numbers
};

struct KeyboardLayout {
  std::string name;     // "RoavelKB", ...
  int32_t x = 0, y = 0, width = 0, height = 0;  // the window on the screen
  std::vector<std::vector<KeyboardKey>> rows;
  std::vector<std::string> settings;  // further lines of the text, as written
};

// What the handwriting pad writes, by the script of the install's map
// names and what the dictionary holds of it (tools/hwrtrain: Chinese
// characters, the Latin letters and the digits):
//   kChinese  Chinese characters and digits, the key labelled 写;
//   kLatin    Latin letters and digits, the key labelled in English;
//   kNone     a script the dictionary cannot write: no handwriting key on
//             the letters or the number pad, and no pad layout.
enum class KeyboardHandwriting { kChinese, kLatin, kNone };

// The recogniser's class flags of the pad ("Pen_Charset_ALC"): digits
// (0x01) with the Chinese classes (0x02) or with the Latin letters (0x20).
inline constexpr int32_t kPadClassesChinese = 0x03;
inline constexpr int32_t kPadClassesLatin = 0x21;

// The letters the keyboard opens with, by the script of the map's names:
//   kLatin     the Latin letters in QWERTY rows (Western names, and pinyin
//              for Chinese ones);
//   kCyrillic  the Cyrillic letters in the Russian ЙЦУКЕН rows (ё at the
//              end of the first), with a key to the Latin letters and one
//              to the digits; the number pad has a key to each. The
//              dictionary writes no Cyrillic: these layouts have no
//              handwriting pad, whatever `handwriting` says.
enum class KeyboardLetters { kLatin, kCyrillic };

// The letters a map's code page calls for: Cyrillic for 1251, Latin for
// every other (a map of Greek, Hebrew, ... names keeps the Latin letters).
KeyboardLetters Keyboard_LettersOf(int32_t codePage);

// The most letters a page of accented letters holds: three rows of at most
// 13 keys (57 pixels and a gap each across the screen), less the backspace,
// the keys back to the letters and to the digits and, where the letters
// need more than one page, the key to the next page.
inline constexpr size_t kAccentRowKeys = 13;
inline constexpr size_t kAccentPageKeys = 3 * kAccentRowKeys;
inline constexpr char kAccentSuffix[] = "Acc";

// The demo's layouts; `dictionary` is the handwriting pad's "Pen_Dic_Path".
// `accents` are the letters beyond a-z that the map's names use (UTF-16,
// the most used first; Keyboard_AccentLetters): with any, the Latin letters
// get a key labelled with the first three of them to the page "RoavelKBAcc"
// holding them all in the order of their codes (further pages
// "RoavelKBAcc2", ... when they do not fit one, each with a key to the
// next), with the backspace and keys back to the letters and the digits.
// A keyboard of Cyrillic letters takes none.
std::vector<KeyboardLayout> Keyboard_DemoLayouts(const std::string& dictionary,
                                                 KeyboardHandwriting handwriting = KeyboardHandwriting::kChinese,
                                                 KeyboardLetters letters = KeyboardLetters::kLatin,
                                                 const std::u16string& accents = {});

// The letters of a keyboard's accent pages from the letters a map's names
// use and how often (roavel_mapc --letters): each folded to its small form
// where the code page has that (`codes`: each byte's UTF-16 code; empty: any
// small form), as the search compares without case; a-z, digits, what is no
// letter and what lies beyond the Basic Multilingual Plane left out; the
// most used first.
std::u16string Keyboard_AccentLetters(const std::vector<std::pair<char32_t, int64_t>>& used,
                                      const std::vector<uint32_t>& codes);
// Reads the letters file of roavel_mapc --letters (UTF-8 lines "letter
// count"); false when it cannot be read or a line is not of that form.
bool Keyboard_ReadLettersFile(const std::string& path, std::vector<std::pair<char32_t, int64_t>>* used);

// The layout's text.
std::string Keyboard_LayoutText(const KeyboardLayout& layout);
// Adds a layout's three members to a package, painted with `face`.
void Keyboard_AddLayout(const KeyboardLayout& layout, const LabelFace& face, PkgWriter* package);
}  // namespace tools
