/*
 * Reads the configuration and the layout text with a cursor that moves through a private copy of
 * the text, line by line and field by field. A layout is positional first (place, row count, then
 * for each row a key count and its key lines), and what is left is read as named settings. Missing
 * numbers become 0, and oversized or surplus entries are dropped rather than failing the parse.
 * The parsed keys are what Ime_KeyAt later searches.
 */
#include "programs/ime/ime_layout.h"

#include <cstring>

#include "common/rect_fields.h"
#include "kit/text_table.h"

namespace ime {
namespace {

// The next field as an integer; 0 when the line has no more fields.
int32_t IntField(char** cursor) {
  char* f = kit::Tok_NextField(cursor);
  return f ? kit::Tok_Int(f) : 0;
}

RECT ReadLtrb(char** cursor) {
  // Declared one after the other because the fields must be read in this order; as arguments of
  // one call their order would be unspecified.
  const int32_t left = IntField(cursor), top = IntField(cursor);
  const int32_t right = IntField(cursor), bottom = IntField(cursor);
  return TField_Rect(left, top, right, bottom);
}

POINT ReadPair(char** cursor) {
  POINT p{};
  p.x = TField_Coord(IntField(cursor));
  p.y = TField_Coord(IntField(cursor));
  return p;
}

// A key line into the next key slot (dropped past the limits).
void ParseKey(char* line, Layout* layout) {
  // The caller has already stepped past the line, so surplus keys do not shift the settings that
  // follow.
  if (static_cast<int>(layout->keys.size()) >= kMaxKeys) return;
  ImeKey key;
  char* cursor = line;
  const int index = static_cast<int>(layout->keys.size());
  // A switch line holds the marker, the suffix and two skipped fields before the code and
  // rectangle that every key line ends with.
  if (std::strncmp(line, "ABC123", 6) == 0) {
    kit::Tok_NextField(&cursor);
    char* suffix = kit::Tok_NextField(&cursor);
    kit::Tok_NextField(&cursor);
    kit::Tok_NextField(&cursor);
    std::string s = suffix ? suffix : "";
    // The 8 is the length of "RoavelKB", so a suffix has at most 7 characters and the full name
    // stays within 15. A suffix that is too long, or a ninth switch key, leaves the index at -1
    // and the key acts as a plain one.
    if (static_cast<int>(layout->switches.size()) < kMaxSwitchKeys && s.size() <= kNameMax - 8) {
      key.switchIndex = static_cast<int16_t>(layout->switches.size());
      layout->switches.push_back(ImeSwitch{s, index});
    }
  } else if (std::strncmp(line, "KB", 2) == 0) {
    kit::Tok_NextField(&cursor);
    ImeCommand c;
    c.first = IntField(&cursor);
    c.second = IntField(&cursor);
    c.key = index;
    // Both numbers are read even when the table is full, so the code and rectangle still come from
    // the right fields; the key then sends its code.
    if (static_cast<int>(layout->commands.size()) < kMaxCommandKeys) {
      key.commandIndex = static_cast<int16_t>(layout->commands.size());
      layout->commands.push_back(c);
    }
  }
  key.code = static_cast<uint16_t>(IntField(&cursor));
  key.rect = ReadLtrb(&cursor);
  layout->keys.push_back(key);
}

std::string TextField(char** cursor, size_t max) {
  char* f = kit::Tok_NextField(cursor);
  std::string s = f ? f : "";
  // Too long a value is given up whole, not cut: a face name of 32 characters becomes empty.
  return s.size() <= max ? s : std::string();
}

void ParseSetting(char* line, Layout* layout) {
  char* cursor = line;
  char* keyField = kit::Tok_NextField(&cursor);
  // A line without fields is skipped, as is a key that matches none below. A numeric key without a
  // value stores 0, so a bare "Min_MouseMove_X" replaces the default of 4 with 0.
  if (!keyField) return;
  const std::string key = keyField;
  PenSettings& p = layout->pen;
  if (key == "CUR_K_BRD_COLOR") layout->frameColour = static_cast<COLORREF>(kit::Tok_ParseRgb(&cursor));
  else if (key == "Pen_Rect") TField_ReadRectXYWH(&p.rect, &cursor);
  else if (key == "Pen_Charset_ALC") p.charsetAlc = IntField(&cursor);
  else if (key == "Pen_Wait_Time") p.waitTime = IntField(&cursor);
  else if (key == "Pen_Color") p.color = static_cast<COLORREF>(kit::Tok_ParseRgb(&cursor));
  else if (key == "Pen_Width") p.width = IntField(&cursor);
  else if (key == "Pen_HZ_Rect") TField_ReadRectXYWH(&p.hzRect, &cursor);
  else if (key == "Pen_HZ_Height") p.hzHeight = IntField(&cursor);
  else if (key == "Pen_HZ_Weight") p.hzWeight = IntField(&cursor);
  else if (key == "Pen_HZ_Color") p.hzColor = static_cast<COLORREF>(kit::Tok_ParseRgb(&cursor));
  else if (key == "Pen_HZ_Cur_Cand_Color") p.hzCurColor = static_cast<COLORREF>(kit::Tok_ParseRgb(&cursor));
  else if (key == "Pen_HZ_StartXY") p.hzStart = ReadPair(&cursor);
  else if (key == "Pen_HZ_SumXY") p.hzSum = ReadPair(&cursor);
  else if (key == "Pen_HZ_DXY") p.hzCell = ReadPair(&cursor);
  else if (key == "Pen_HZ_CharSet") p.hzCharSet = static_cast<uint8_t>(IntField(&cursor));
  else if (key == "Pen_HZ_Face_Name") p.faceName = TextField(&cursor, kFaceNameMax);
  else if (key == "Pen_Dic_Path") p.dicPath = TextField(&cursor, kDicPathMax);
  else if (key == "Min_MouseMove_X") p.minMoveX = IntField(&cursor);
  else if (key == "Min_MouseMove_Y") p.minMoveY = IntField(&cursor);
}

}  // namespace

bool Ime_ValidLayoutName(const std::string& name) {
  if (name.empty() || name.size() > kNameMax) return false;
  for (char c : name) {
    const bool ok = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                    c == '_' || c == '-';
    if (!ok) return false;
  }
  return true;
}

ImeConfig Ime_ParseConfig(std::string text) {
  ImeConfig config;
  if (text.size() > kConfigMaxBytes) text.resize(kConfigMaxBytes);
  bool execSeen = false, nameSeen = false;
  char* line = kit::Tok_NextLine(text.data());  // the header line is skipped
  while (line) {
    char* next = kit::Tok_NextLine(line);
    char* cursor = line;
    const bool exec = std::strncmp(line, "ExecPath", 8) == 0;
    const bool name = std::strncmp(line, "NameOfKB", 8) == 0;
    if ((exec && !execSeen) || (name && !nameSeen)) {
      kit::Tok_NextField(&cursor);
      char* value = kit::Tok_NextField(&cursor);
      if (value) {
        const std::string v = value;
        // ImeKeyboard_Load puts the package name directly behind this folder and a comma after
        // that, so the value must bring its own final separator and may hold no comma. A refused
        // value leaves the flag unset, and a later line can still supply one.
        if (exec && v.size() <= kExecPathMax && v.find(',') == std::string::npos) {
          config.execPath = v;
          execSeen = true;
        } else if (name && Ime_ValidLayoutName(v)) {
          config.defaultName = v;
          nameSeen = true;
        }
      }
    }
    line = next;
  }
  return config;
}

bool Ime_ParseLayout(std::string text, Layout* layout) {
  if (text.size() > kLayoutTextMaxBytes) text.resize(kLayoutTextMaxBytes);
  *layout = Layout{};
  char* line = text.data();
  // The next line is found before the fields of the current one are read, an order kept throughout
  // the parse.
  char* next = kit::Tok_NextLine(line);
  POINT at = ReadPair(&line);
  layout->x = at.x;
  layout->y = at.y;
  line = next;
  if (!line) return false;
  next = kit::Tok_NextLine(line);
  char* cursor = line;
  const int32_t rows = IntField(&cursor);
  line = next;
  for (int32_t row = 0; row < rows && line; ++row) {
    next = kit::Tok_NextLine(line);
    cursor = line;
    const int32_t count = IntField(&cursor);
    line = next;
    for (int32_t k = 0; k < count && line; ++k) {
      next = kit::Tok_NextLine(line);
      ParseKey(line, layout);
      line = next;
    }
  }
  layout->pen = PenSettings{};
  while (line) {
    next = kit::Tok_NextLine(line);
    ParseSetting(line, layout);
    line = next;
  }
  return true;
}

int Ime_KeyAt(const Layout& layout, POINT p) {
  for (size_t i = 0; i < layout.keys.size(); ++i) {
    const RECT& r = layout.keys[i].rect;
    // The right and bottom edges are excluded, so of two keys meeting at x = 30 the point 30
    // belongs to the right one only.
    if (p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom) return static_cast<int>(i);
  }
  return -1;
}

}  // namespace ime
