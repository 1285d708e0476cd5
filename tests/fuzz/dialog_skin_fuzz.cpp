// The dialogs' skin texts over arbitrary bytes: the input as a text table,
// a list layout and a button layout, parsed as the dialog library parses
// them (its module loaded without a core: no images). Tables keep at most
// the rows asked for, with terminated texts; a list keeps at most 64 rows
// a page. Seeds are layouts and a table from our writer.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "dialogs/msgdlg_module.h"
#include "dialogs/records/dlg_records.h"
#include "dialogs/skin/skin_files.h"
#include "dialogs/skin/skin_layout.h"
#include "platform/platform.h"
#include "tests/fuzz/fuzz_input.h"
#include "tools/lib/dialog_skin_writer.h"

namespace {

std::vector<std::string> Seeds() {
  tools::LstLayoutText lst;
  lst.rowsPerPage = 5;
  for (int r = 0; r < 6; ++r) lst.rows.push_back({0, 10 * r, 300, 10 * r + 9});
  lst.keys = {{"ListTxtRect", {"1", "2", "3", "4"}}};
  tools::BtnLayoutText btn;
  btn.edits = {{1, 2, 3, 4}, {5, 6, 7, 8}};
  btn.previous = {10, 20, 30, 40};
  btn.keys = {{"Edit1_NameOfKB", {"Pinyin_Keyboard"}}, {"AllRect", {"10", "20", "300", "200"}},
              {"Show_Btn_GoMap", {"-1"}}, {"wbtn_9", {"0", "0", "10", "10"}}};
  return {tools::SkinLstLayout(lst), tools::SkinBtnLayout(btn), "3,\r\n\"a\",\"1\"\r\n\"b\",\"2\"\r\n\"c\",\"3\"\r\n"};
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::WriteSeedsIfAsked(Seeds);
  static MsgDlgHandle* module = MsgDlg_Load(nullptr, nullptr);
  if (!module) std::abort();
  std::string text(reinterpret_cast<const char*>(data), size);
  TextTable table{};
  const int32_t maxRows = size > 0 ? data[0] % 80 : 0;
  const int32_t rows = TextTable_Parse(text.data(), maxRows, &table, false);
  if (rows < 0 || rows > maxRows) std::abort();
  for (int32_t i = 0; i < rows; ++i)
    if (!std::memchr(table.rows[i].name, 0, sizeof table.rows[i].name) ||
        !std::memchr(table.rows[i].value, 0, sizeof table.rows[i].value))
      std::abort();
  text.assign(reinterpret_cast<const char*>(data), size);
  DlgList list{};
  list.list.rowsPerPage = 5;
  Layout_ParseLstT(&list, text.data());
  if (list.list.rowsPerPage < 0 || list.list.rowsPerPage > 64) std::abort();
  if (list.list.font) DeleteObject(list.list.font);
  text.assign(reinterpret_cast<const char*>(data), size);
  DlgForm form{};
  EditDesc edits[kDlgEdits] = {};
  PageButton prev{}, next{};
  Layout_ParseBtnT(text.data(), nullptr, nullptr, kDlgEdits, edits, &prev, &next, &form, "Fuzz",
                   Layout_OnDialogKey);
  return 0;
}
