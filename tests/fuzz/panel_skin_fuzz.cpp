// The panel's readers of skin text over arbitrary bytes: a page file, a
// page description, an image description, a bar and a settings file, each
// read from a skin package written per input, then the page's images
// loaded, hit-tested and drawn. The first byte chooses which member holds
// the input; an odd second byte patches a valid member instead.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "panel/base/image_loader.h"
#include "panel/base/panel.h"
#include "panel/base/skin_name.h"
#include "panel/draw/named_bar.h"
#include "panel/module/hit_test.h"
#include "panel/oprt_load.h"
#include "panel/pages/page_table.h"
#include "panel/view/settings_read.h"
#include "tests/fuzz/fuzz_input.h"
#include "tools/lib/pkg_writer.h"
#include "tools/lib/skin_text.h"

namespace {

const std::vector<std::string>& Templates() {
  static const std::vector<std::string> members = [] {
    tools::PageFile page;
    page.autoPeriod = 2;
    page.buttons.push_back({"Zoom In#1|3+2-4^a!b@c%_A1_40_T180", 101, 2000000 + 999 * 1000 + 5, 1, 33, "snd"});
    page.buttons.push_back({"DefRemoveBtn-1", 1, 1, 0, 0, ""});
    tools::PageDescription pd;
    pd.values = {16, 1, 600, 38, 40, 13, 37, 39};
    pd.buttons = {{10, 20, 3}, {30, 40, std::nullopt}};
    pd.showGisMsg = 1;
    tools::ImageDescription d;
    d.size = 18;
    d.command = "Report_Dst_Dist";
    d.page = 32;
    d.rects = {{5, 6, {1, 2, 3, 4}}, {7, 8, {}}};
    return std::vector<std::string>{
        tools::PageFileText(page), tools::PageDescriptionText(pd), tools::ImageDescriptionText(d),
        tools::CfgText({{"Start_Page_2", {"7", ""}},
                        {"Map_IXY_North_3D_ZWL", {"120", "300"}},
                        {"AutoZoom_CalPara_3", {"1", "2", "3", "4", "5"}},
                        {"RemoteCtlSelColor", {"255", "0", ""}},
                        {"ShowTx3_12_13", {"1"}},
                        {"DSTNAME", {"Home"}}})};
  }();
  return members;
}

const char* const kNames[] = {"RoavelOprt05.T", "RoavelBtn_05_U.R", "RoavelBtn_05_00_U.R",
                              "RoavelOprt_Cfg.Cfg"};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  const size_t which = data[0] % 4;
  std::string member = data[1] & 1 ? fuzz::Patched(Templates()[which], data + 1, size - 1)
                                   : std::string(reinterpret_cast<const char*>(data + 2), size - 2);
  tools::PkgWriter skin;
  for (size_t i = 0; i < 4; ++i) skin.Add(kNames[i], i == which ? member : Templates()[i]);
  skin.Add("RoavelStatBar.R", which == 2 ? member : Templates()[2]);
  fuzz::WriteScratchFile("ROAVEL_OPRT_A.PKG", skin.Build().bytes());
  static OprtHandle* handle = Oprt_Load(nullptr, nullptr);
  if (!handle) return 0;
  PanelState* p = Panel();
  Text_Copy(p->skinPrefix, sizeof p->skinPrefix, "\\ROAVEL_OPRT_A.PKG,");
  Oprt_FreeAllImages();
  Oprt_LoadPageDefaults();
  Oprt_LoadPageFile(5);
  Oprt_LoadPageImages(5);
  for (int32_t x = 0; x < 64; x += 7) Oprt_HitTest(x, x, 5);
  Oprt_FirstButton(5);
  Oprt_ReadCfg("\\ROAVEL_OPRT_A.PKG,RoavelOprt_Cfg.Cfg");
  OprtBar bar{};
  Oprt_LoadNamedBar("RoavelStatBar", &bar, 32, "Repeat_Navi_Snd", 1);
  Oprt_FreeNamedBar(&bar);
  Oprt_FreePageImages(5);
  return 0;
}
