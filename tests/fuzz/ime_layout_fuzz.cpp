// The input method's texts over arbitrary bytes: the input as its
// configuration "Roavel.cfg" and as a layout text. A name taken is a valid
// layout name, paths stay within their fields, and every key's switch and
// command indexes name an entry that exists. Seeds are the demo's layouts
// from our writer.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "programs/ime/ime_layout.h"
#include "tests/fuzz/fuzz_input.h"
#include "tools/lib/keyboard_layouts.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::WriteSeedsIfAsked([] {
    std::vector<std::string> seeds{"[Roavel]\r\nExecPath,\\Roavel\\,\r\nNameOfKB,RoavelKB,\r\n"};
    for (const tools::KeyboardLayout& l : tools::Keyboard_DemoLayouts("\\Roavel\\hwr.dic"))
      seeds.push_back(tools::Keyboard_LayoutText(l));
    return seeds;
  });
  const std::string text(reinterpret_cast<const char*>(data), size);
  const ime::ImeConfig config = ime::Ime_ParseConfig(text);
  (void)config;
  ime::Layout layout;
  if (ime::Ime_ParseLayout(text, &layout)) {
    if (layout.keys.size() > static_cast<size_t>(ime::kMaxKeys)) std::abort();
    for (const ime::ImeKey& k : layout.keys) {
      if (k.switchIndex >= static_cast<int>(layout.switches.size())) std::abort();
      if (k.commandIndex >= static_cast<int>(layout.commands.size())) std::abort();
    }
    for (const ime::ImeSwitch& s : layout.switches)
      if (s.key < 0 || s.key >= static_cast<int>(layout.keys.size())) std::abort();
    if (layout.pen.faceName.size() > ime::kFaceNameMax || layout.pen.dicPath.size() > ime::kDicPathMax)
      std::abort();
    ime::Ime_KeyAt(layout, POINT{layout.x, layout.y});
  }
  return 0;
}
