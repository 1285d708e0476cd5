/*
 * Swaps the keyboard in use for another one. A load first empties the old keys and releases the
 * old pictures, then takes the pictures, the layout text and the dictionary in that order, and
 * publishes the layout last. A failure on the way leaves no keys behind, so the two callers below
 * fall back to the configured default, which an empty name stands for.
 */
#include "programs/ime/ime_keyboard.h"

#include <algorithm>

#include "kit/pkg.h"
#include "programs/ime/ime_api.h"
#include "programs/ime/ime_block.h"
#include "programs/ime/ime_dictionary.h"
#include "programs/ime/ime_layout.h"
#include "programs/ime/ime_pictures.h"
#include "programs/ime/ime_text.h"

namespace ime {
namespace {

constexpr char kPackage[] = "ROAVEL_LOAD_A.PKG";
constexpr char kBrushImage[] = "RoavelKB_Brush";

ImeConfig ReadConfig(const ImeContext* c) {
  return Ime_ParseConfig(ImeText_ReadFile(c->programFolder + "Roavel.cfg", kConfigMaxBytes));
}

}  // namespace

int ImeKeyboard_Load(ImeContext* c, const std::string& wanted) {
  const ImeConfig config = ReadConfig(c);
  std::string name = wanted.empty() ? config.defaultName : wanted;
  c->focus = 0;
  c->layout.keys.clear();
  c->layout.switches.clear();
  c->layout.commands.clear();
  c->layout.x = c->layout.y = 30;
  c->layout.frameColour = kNoFrame;
  ImePictures_Release(c);
  // Checked before the name goes into a package path, where the text after the comma picks the
  // entry.
  if (!Ime_ValidLayoutName(name)) return 0;
  std::string folder = config.execPath + kPackage + ",";
  if (!ImePictures_Load(c, folder + name + ".B", c->keyboardDc, &c->keyboard)) {
    // The folder that yields the keyboard picture also serves the other pictures and the text, so
    // one load does not mix two packages.
    folder = c->programFolder + kPackage + ",";
    if (!ImePictures_Load(c, folder + name + ".B", c->keyboardDc, &c->keyboard)) return 0;
  }
  // Unlike the keyboard picture, this one and the brush may be absent without failing the load.
  ImePictures_Load(c, folder + name + "_D.B", c->secondDc, &c->pressed);
  c->loadedName = name;
  // The name is written back over the request, so after a fallback ImeKeyboard_CheckRequest finds
  // the two equal and does not load again at the next paint.
  ImeBlock_PutText(c, kRequestedLayoutAt, kLayoutNameSize, name);
  if (ImePictures_Load(c, folder + kBrushImage + ".B", c->secondDc, &c->brush))
    c->secondDcOld = SelectObject(c->secondDc, c->brush.bitmap);
  c->keyboardDcOld = SelectObject(c->keyboardDc, c->keyboard.bitmap);
  // The layout text.
  c->archive = kit::Pkg_Open(c->archive, (folder + name + ".T").c_str(), "rb");
  if (!c->archive || c->archive->current < 0) return 0;
  std::string text(kLayoutTextMaxBytes, '\0');
  const int32_t n = kit::Pkg_Read(c->archive, nullptr, -1, text.data(), static_cast<int32_t>(text.size()));
  if (n < 0) return 0;
  text.resize(static_cast<size_t>(n));
  Layout parsed;
  if (!Ime_ParseLayout(text, &parsed)) return 0;
  c->layout = parsed;
  {
    // A new layout forgets what was being written, nothing else of the pen.
    std::lock_guard<std::mutex> g(c->penLock);
    c->pointCount = 0;
    c->candidateCount = 0;
    c->current = 0;
    std::fill(std::begin(c->candidates), std::end(c->candidates), 0);
    ImeBlock_PublishPen(c);
  }
  // Needs the parsed layout, which holds the path.
  ImeDictionary_Load(c, c->layout.pen.dicPath);
  ImeBlock_PublishLayout(c);
  return 1;
}

void ImeKeyboard_LoadOrDefault(ImeContext* c, const std::string& name) {
  if (!ImeKeyboard_Load(c, name)) ImeKeyboard_Load(c, std::string());
}

void ImeKeyboard_CheckRequest(ImeContext* c) {
  const std::string wanted = ImeBlock_Text(c, kRequestedLayoutAt, kLayoutNameSize);
  if (wanted.empty() || wanted == c->loadedName) return;
  if (!Ime_ValidLayoutName(wanted) || !ImeKeyboard_Load(c, wanted)) ImeKeyboard_Load(c, std::string());
}

RECT ImeKeyboard_Rect(const ImeContext* c) {
  if (c->keyboard.width <= 0 || c->keyboard.height <= 0) return RECT{0, 0, 10, 10};
  return RECT{c->layout.x, c->layout.y, c->layout.x + c->keyboard.width, c->layout.y + c->keyboard.height};
}

}  // namespace ime
