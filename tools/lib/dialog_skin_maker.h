// The dialog skin "ROAVEL_MSG_A.PKG", drawn by the skin maker in the same
// palette and font as the panel's: the common dialog layout (an edit field,
// a list of five rows a page with its page buttons, OK and Cancel), the
// tabs and labels of every dialog, the go-to-map button, the please-wait
// panel, the select-map and post-map layouts with their soft keyboard row
// (quick keys, backspace and the keyboard switch), the message windows'
// layouts and pictures, the text tables and the fixed places. Labels are
// Chinese and English; touch targets are at least 56 pixels.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tools/lib/skin_maker.h"

namespace tools {

struct DialogSkinPlace {
  std::u16string caption;
  std::u16string lon;  // decimal degrees, as the table holds them
  std::u16string lat;
};

struct DialogSkinLayout {
  int32_t width = 800;  // the screen the skin is laid out for
  int32_t height = 480;
  std::vector<DialogSkinPlace> places;  // the fixed places of the select-map list
};

// Every member of the dialog skin; false when the face is not open.
bool MakeDialogSkin(const DialogSkinLayout& layout, const SkinPalette& palette,
                    const LabelFace& face, const SkinOptions& options, SkinFiles* out);

}  // namespace tools
