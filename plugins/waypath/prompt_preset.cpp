/*
 * Translates the value part of a panel button's name into rows of distances and back, and passes
 * the rows to the core through its control function. A press sends the rows and then writes them
 * to the configuration, a stored line at start is parsed and sent the same way, and the drawing
 * step parses the button's value and compares it with what the core reports. The value for the
 * defaults is recognised before parsing and takes its own path. No preset is kept in memory here:
 * the core and the configuration hold the state.
 */
#include "plugins/waypath/prompt_preset.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "common/text_fields.h"
#include "plugins/waypath/waypath.h"

namespace {

constexpr char kDefault[] = "Def";
// Control codes of the prompt tables: 10 the defaults, 14 whether both are
// the defaults, then rows 0, 1 and 6 of the miles and of the metres table.
constexpr int32_t kControlDefaults = 10;
constexpr int32_t kControlAreDefaults = 14;
constexpr int32_t kMilesRows[kPresetRows] = {11, 12, 13};
constexpr int32_t kMetresRows[kPresetRows] = {19, 20, 21};
// A letter's place in this string is its index into PromptPreset::rows and into both code tables,
// so these orders must change together.
constexpr char kRowLetters[kPresetRows + 1] = "FHG";
// The longest number a row keeps, written back.
constexpr float kPresetLimit = 1.0e6f;

// The core's control function and its navigation context, or false.
bool Control(SvcBaseControlFn* control, NavContext** nav) {
  *control = reinterpret_cast<SvcBaseControlFn>(Waypath_Query(SVC_BASE_CONTROL));
  auto* base = reinterpret_cast<const BaseApiRecord*>(Waypath_Query(SVC_BASE_RECORD));
  *nav = base ? base->nav : nullptr;
  return *control && *nav;
}

const int32_t* RowCodes(char table) { return table == 'Y' ? kMilesRows : kMetresRows; }

// Sends the rows whose first number is not 0.
void SendRows(const PromptPreset& preset) {
  SvcBaseControlFn control;
  NavContext* nav;
  if (!Control(&control, &nav)) return;
  const int32_t* codes = RowCodes(preset.table);
  for (int32_t r = 0; r < kPresetRows; ++r) {
    if (preset.rows[r][0] == 0.0f) continue;
    // The control call gets four floats although a preset holds three; the fourth goes as 0, and
    // PromptPreset_ButtonState expects a 0 there too.
    float row[4] = {preset.rows[r][0], preset.rows[r][1], preset.rows[r][2], 0.0f};
    control(codes[r], nav, row, nullptr, 0);
  }
}

void SendDefaults() {
  SvcBaseControlFn control;
  NavContext* nav;
  if (Control(&control, &nav)) control(kControlDefaults, nav, nullptr, nullptr, 0);
}

// One decimal number ended by '_' at *p (an empty field is 0); false
// without its separator or with a value that is not a number of the preset's
// range.
bool ReadNumber(const char** p, float* out) {
  double v = 0;
  if (**p == '_') {
    ++*p;
  } else {
    const char* cursor = *p;
    if (!Text_NumberField(&cursor, nullptr, '_', true, &v) || std::fabs(v) > kPresetLimit)
      return false;
    *p = cursor;
  }
  *out = static_cast<float>(v);
  return true;
}

// Compares three characters, so whatever follows "Def" is ignored. The value must not be null.
bool IsDefault(const char* value) { return std::strncmp(value, kDefault, 3) == 0; }

}  // namespace

// Fills a local preset and hands it over at the end, so a failure halfway leaves *out untouched.
bool PromptPreset_Parse(const char* value, PromptPreset* out) {
  if (!value || !out || (value[0] != 'Y' && value[0] != 'C')) return false;
  PromptPreset p{};
  p.table = value[0];
  const char* cursor = value + 1;
  while (*cursor) {
    const char* letter = std::strchr(kRowLetters, *cursor);
    // Stops at the first character that is no row letter and still succeeds: "Y" alone gives a
    // preset of zeros, for which SendRows sends nothing. A letter that comes twice overwrites its
    // row.
    if (!letter || !*letter) break;
    const int32_t row = static_cast<int32_t>(letter - kRowLetters);
    ++cursor;
    for (float& n : p.rows[row])
      if (!ReadNumber(&cursor, &n)) return false;
  }
  *out = p;
  return true;
}

// Writes absent rows as well: "YF0.6_0.31_0.068_" is stored with "H0_0_0_G0_0_0_" after it, and
// SendRows skips those zero rows when the line comes back. On false the buffer may hold part of a
// line and must not be used.
bool PromptPreset_Format(const PromptPreset& preset, char* line, size_t capacity) {
  if (!line || capacity == 0) return false;
  size_t n = 0;
  auto put = [&](const char* text) {
    const size_t k = std::strlen(text);
    // The >= keeps a byte for the terminating zero: a buffer of 10 takes 9 characters.
    if (n + k >= capacity) return false;
    std::memcpy(line + n, text, k + 1);
    n += k;
    return true;
  };
  const char head[3] = {preset.table, '\0', '\0'};
  if (!put(kPresetKey) || !put(",") || !put(head)) return false;
  for (int32_t r = 0; r < kPresetRows; ++r) {
    const char letter[2] = {kRowLetters[r], '\0'};
    if (!put(letter)) return false;
    for (float v : preset.rows[r]) {
      char number[32];
      // Without a precision, to_chars writes the shortest text that reads back as the same float,
      // whatever the locale. It adds no terminating zero, hence the byte held back.
      const auto res = std::to_chars(number, number + sizeof number - 1, v);
      *res.ptr = '\0';
      if (!put(number) || !put("_")) return false;
    }
  }
  return true;
}

int32_t PromptPreset_OnButton(const char* suffix) {
  if (!suffix || std::strncmp(suffix, kPresetSuffix, sizeof kPresetSuffix - 1) != 0) return 0;
  const char* value = suffix + sizeof kPresetSuffix - 1;
  if (IsDefault(value)) {
    SendDefaults();
    char line[64];
    std::snprintf(line, sizeof line, "%s,%s", kPresetKey, kDefault);
    Waypath_WriteConfigKey(kPresetKey, line);
    return 1;
  }
  PromptPreset preset;
  if (!PromptPreset_Parse(value, &preset)) return 0;
  SendRows(preset);
  char line[256];
  // Stored even when SendRows found no core, since it reports nothing back; the choice is then in
  // the configuration for the next start.
  if (PromptPreset_Format(preset, line, sizeof line)) Waypath_WriteConfigKey(kPresetKey, line);
  return 1;
}

int32_t PromptPreset_ButtonState(OprtButton* button, const char* suffix) {
  if (!button || !suffix || std::strncmp(suffix, kPresetSuffix, sizeof kPresetSuffix - 1) != 0) return 0;
  const char* value = suffix + sizeof kPresetSuffix - 1;
  SvcBaseControlFn control;
  NavContext* nav;
  const bool core = Control(&control, &nav);
  if (IsDefault(value)) {
    int32_t defaults = 0;
    if (core) control(kControlAreDefaults, nav, &defaults, nullptr, 0);
    button->checked = defaults > 0 ? 1 : -1;
    return 1;
  }
  PromptPreset preset;
  if (!PromptPreset_Parse(value, &preset)) return 0;
  float now[kPresetRows][4] = {};
  float wanted[kPresetRows][4] = {};
  const int32_t* codes = RowCodes(preset.table);
  for (int32_t r = 0; r < kPresetRows; ++r) {
    if (core) control(codes[r], nav, nullptr, now[r], 0);
    std::memcpy(wanted[r], preset.rows[r], sizeof preset.rows[r]);
  }
  // Compares bytes, so a row matches only when the core holds exactly the floats that the text
  // parses to.
  button->checked = std::memcmp(now, wanted, sizeof now) == 0 ? 1 : -1;
  return 1;
}

// Sends without storing, because the line already comes from the configuration.
void PromptPreset_ApplyLine(const char* key, const char* value) {
  const char* suffix = Waypath_ButtonSuffix(key);
  if (!suffix || key[0] == 'V' || !value) return;
  if (std::strncmp(suffix, kPresetSuffix, sizeof kPresetSuffix - 1) != 0) return;
  if (IsDefault(value)) {
    SendDefaults();
    return;
  }
  PromptPreset preset;
  if (PromptPreset_Parse(value, &preset)) SendRows(preset);
}
