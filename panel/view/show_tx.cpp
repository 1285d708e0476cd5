/*
 * Translates the switch names in the skin's button commands into map layers and reads or sets
 * their visibility through one engine control code. Oprt_ShowTxLayers decodes a name;
 * Oprt_ShowTxToggle applies it and produces the settings line; Oprt_ShowTxAll repeats that over
 * the page buttons and writes the lines together. The visibility itself stays in the engine, so
 * each toggle and state query asks for it again.
 */
#include "panel/view/show_tx.h"

#include <cstdlib>
#include <cstring>
#include <vector>

#include "panel/base/panel.h"
#include "panel/base/settings_file.h"
#include "panel/base/skin_name.h"

namespace {

constexpr int32_t kLayerControl = 4;
constexpr int32_t kMaxCollected = 200;
constexpr size_t kKeyBytes = 64;
constexpr size_t kLineBytes = 128;

// "ShowTx3_01" passes, while "ShowTx3_All_1" is turned away by its 'A'. The length test comes
// before name[7] and name[8] are read.
bool SingleSwitch(const char* name) {
  return std::strncmp(name, "ShowTx", 6) == 0 && std::strlen(name) > 8 && name[7] == '_' &&
         name[8] != 'A' && name[6] >= '0' && name[6] <= '9';
}

}  // namespace

int32_t Oprt_LayerVisibility(int32_t layer) {
  PanelState* p = Panel();
  MapView* view = Panel_MainView();
  if (!p || !view || !p->api->BaseApi_Control) return -1;
  int32_t value = 0;
  // The same code reads and writes: an output pointer without an input value makes it a query, the
  // reverse a change.
  p->api->BaseApi_Control(kLayerControl, view, nullptr, &value, layer);
  return value;
}

bool Oprt_SetLayerVisibility(int32_t layer, int32_t visibility) {
  PanelState* p = Panel();
  MapView* view = Panel_MainView();
  if (!p || !view || !p->api->BaseApi_Control) return false;
  p->api->BaseApi_Control(kLayerControl, view, &visibility, nullptr, layer);
  return true;
}

bool Oprt_ShowTxLayers(const char* name, void (*fn)(int32_t layer, void* user), void* user) {
  if (std::strncmp(name, "ShowTx", 6) != 0 || name[6] < '0' || name[6] > '9' || name[7] != '_')
    return false;
  const int32_t hundreds = (name[6] - '0') * 100;
  const char* s = name + 8;
  while (*s >= '0' && *s <= '9') {
    char* end = nullptr;
    const long n = std::strtol(s, &end, 10);
    // "ShowTx3_01_25" calls fn with 301 and 325. Numbers from 100 up are skipped, as they would
    // run into another digit's hundred.
    if (n >= 0 && n < 100) fn(hundreds + static_cast<int32_t>(n), user);
    s = end;
    if (*s != '_') break;
    ++s;
  }
  return true;
}

int32_t Oprt_ShowTxToggle(const char* name, const int32_t* visibility, char* key, size_t keySize,
                          char* line, size_t lineSize) {
  if (!SingleSwitch(name)) return 0;
  struct Run {
    const int32_t* given;
    int32_t last;
  } run{visibility, visibility ? *visibility : 0};
  Oprt_ShowTxLayers(
      name,
      [](int32_t layer, void* user) {
        Run* r = static_cast<Run*>(user);
        // Without a given value each layer flips by itself. Anything below 1 counts as hidden and
        // becomes 1.
        const int32_t v = r->given ? *r->given : (Oprt_LayerVisibility(layer) < 1 ? 1 : 0);
        Oprt_SetLayerVisibility(layer, v);
        r->last = v;
      },
      &run);
  Panel_SetRedraw();
  if (key) Text_Copy(key, keySize, name);
  if (line) Skin_Format(line, lineSize, "%s,%d,,,", name, run.last);
  return 1;
}

int32_t Oprt_ShowTxAll(const char* name) {
  PanelState* p = Panel();
  // The digit that decides stands at index 12, so 13 characters are needed.
  if (!p || std::strlen(name) < 13) return 1;
  const int32_t visibility = name[12] == '1' ? 1 : 0;
  if (name[6] != '3' || !p->pages) return 1;
  std::vector<std::vector<char>> keys, lines;
  for (OprtPage& page : p->pages->area.pages) {
    for (OprtButton& b : page.buttons) {
      // Tested before the toggle, so once 200 switches are collected the remaining ones are
      // neither changed nor written.
      if (static_cast<int32_t>(keys.size()) >= kMaxCollected) break;
      std::vector<char> key(kKeyBytes), line(kLineBytes);
      if (Oprt_ShowTxToggle(b.command, &visibility, key.data(), key.size(), line.data(),
                            line.size())) {
        keys.push_back(std::move(key));
        lines.push_back(std::move(line));
      }
    }
  }
  // These pointers lead into keys and lines, which must stay unchanged until the write returns.
  std::vector<const char*> keyTexts, lineTexts;
  for (size_t i = 0; i < keys.size(); ++i) {
    keyTexts.push_back(keys[i].data());
    lineTexts.push_back(lines[i].data());
  }
  if (!keyTexts.empty())
    Oprt_WriteCfgKeys(static_cast<int32_t>(keyTexts.size()), keyTexts.data(), lineTexts.data());
  return 1;
}

int32_t Oprt_ShowTxAllState() {
  PanelState* p = Panel();
  if (!p || !p->pages) return 0;
  int32_t state = 0;
  for (const OprtPage& page : p->pages->area.pages) {
    for (const OprtButton& b : page.buttons) {
      if (!SingleSwitch(b.command)) continue;
      // atoi stops at the next "_", so "ShowTx3_01_25" is judged by layer 301 alone.
      const int32_t layer = (b.command[6] - '0') * 100 + std::atoi(b.command + 8);
      const int32_t here = Oprt_LayerVisibility(layer) >= 1 ? 1 : -1;
      if (state == 0) {
        state = here;
      } else if (state != here) {
        return 0;
      }
    }
  }
  return state;
}
