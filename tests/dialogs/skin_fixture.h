// A small dialog skin for the tests, written by our writers into
// "ROAVEL_MSG_A.PKG": the common layout and list template (5 rows a page),
// the page and OK/Cancel buttons, the SelectPoi and SelectMap tabs, the two
// labels, a go-to-map button, the text tables and the fixed places.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tools/lib/pkg_writer.h"

namespace test {

struct SkinOptions {
  bool placeTab = true;        // "SelectPoi_U.B"
  int rowsPerPage = 5;
  bool loose = false;          // loose files in the skin folder instead of the package
  std::vector<std::string> extraKeys;  // more key lines of the common "Btn.T"
  // The skin our skin maker draws (day palette, 800 x 480) in place of the
  // small one; the places of skin_at are then not its places.
  bool fromMaker = false;
  // The address index's categories as the demo style names its classes
  // (all places, fuel stations, food), and every road class for the roads.
  bool mapTables = false;
  // The lists' own buttons: the column cells (distance, telephone, date and
  // time) with up and down images of two colours (skin_at::kCellUp and
  // kCellDown), the distance toggle, the recent and track lists' delete
  // buttons, and the delete windows they ask with.
  bool listButtons = false;
  // Members added after the fixture's own (a dialog's own layout, say).
  std::vector<std::pair<std::string, std::string>> extraEntries;
};

// Where the fixture's elements lie on the 800 x 480 screen.
namespace skin_at {
inline constexpr int kEditX = 30, kEditY = 40;        // inside the first edit
inline constexpr int kCancelX = 615, kCancelY = 430;  // the layout's previous button
inline constexpr int kOkX = 735, kOkY = 430;          // and next button
inline constexpr int kPageDownX = 615, kPageDownY = 210;
inline constexpr int kPageUpX = 615, kPageUpY = 130;
inline constexpr int kRowX = 100;
inline int RowY(int row) { return 95 + 70 * row + 30; }
inline constexpr int kPlaceTabX = 615, kPlaceTabY = 50;
inline constexpr int kGoMapX = 735, kGoMapY = 300;
inline constexpr int kBlankX = 700, kBlankY = 380;    // on no button
// With `listButtons`: the column cells of the list's first row (moved down
// by 70 pixels a row), 110 x 54: the date cell, and the distance,
// telephone and time cells; their images' colours (0x00BBGGRR).
inline constexpr int kDateCellX = 300, kColumnCellX = 420, kCellTop = 100, kCellWidth = 110, kCellHeight = 54;
inline constexpr uint32_t kCellUp = 0x0040A040, kCellDown = 0x00A040A0;
inline int CellTop(int row) { return kCellTop + 70 * row; }
// The distance toggle and the delete buttons, and their keys.
inline constexpr int kToggleX = 735, kToggleY = 210;
inline constexpr unsigned kToggleKey = 0x71;  // VK_F2
inline constexpr int kDeleteX = 735, kDeleteY = 210;
inline constexpr unsigned kDeleteKey = 0x2E;  // VK_DELETE
// The delete windows' keys: delete this one, delete all, and confirm.
inline constexpr unsigned kAskOneKey = '1', kAskAllKey = '3', kConfirmKey = '1';
}  // namespace skin_at

// The entries of the skin (name -> bytes).
std::vector<std::pair<std::string, std::string>> SkinEntries(const SkinOptions& options);
// Writes the skin into `hostFolder` (the package, or loose files).
void WriteSkin(const std::string& hostFolder, const SkinOptions& options = {});

}  // namespace test
