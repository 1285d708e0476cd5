// The code-page converters over arbitrary bytes: GBK both ways, the
// "MapCodePage.T" parser, and every conversion, key and shaping step over a
// table it accepted.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "kit/arabic.h"
#include "kit/code_page.h"
#include "kit/code_page_file.h"
#include "kit/search_key.h"
#include "platform/platform.h"
#include "tests/fuzz/fuzz_input.h"
#include "tools/lib/code_page_writer.h"

namespace {

// The bytes as UTF-16 units, zero-terminated.
std::vector<WCHAR> AsWide(const uint8_t* data, size_t size) {
  std::vector<WCHAR> wide(size / 2 + 1, 0);
  std::memcpy(wide.data(), data, size / 2 * 2);
  return wide;
}

// A valid "MapCodePage.T" with both sections, for inputs to patch.
std::string Template() {
  tools::CodePageFileWriter w;
  for (int b = 0; b < 256; b += 7) w.AddEntry(b, b / 2, 0x0600 + b);
  w.AddSection("UPPER", 3, {{0, 65}, {1, 66}, {2, 67}});
  w.AddSection("CMPER", 2, {{0, 97}, {1, 98}});
  return w.Build();
}

// The map text: the input itself, or (first byte odd) the template with
// bytes the input places.
std::string MapText(const uint8_t* data, size_t size) {
  if (size == 0 || (data[0] & 1) == 0) {
    return std::string(reinterpret_cast<const char*>(data), size);
  }
  static const std::string base = Template();
  return fuzz::Patched(base, data, size);
}

void ThroughTable(kit::CodePageTable* table, const char* text, int32_t count, const WCHAR* wide) {
  WCHAR out[kit::kCodePageText];
  kit::CodePage_AnsiToWide(table, text, count, out);
  kit::CodePage_AnsiToWideNoShape(table, text, count, out);
  char ansi[kit::kCodePageText];
  kit::CodePage_WideToAnsi(table, wide, ansi);
  kit::CodePage_WideToAnsi(table, out, ansi);
  kit::CodePage_FoldCase(table, ansi);
  kit::CodePage_NormalizeKey(table, table->codePage, kit::kCodePageArabicKeys, text, count);
  kit::Arabic_Shape(wide, out);
  WCHAR ordered[kit::kCodePageText];
  std::memcpy(ordered, out, sizeof ordered);
  kit::CodePage_ReorderRtl(ordered);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<char> exact(data, data + size);  // no zero after the text
  auto count = static_cast<int32_t>(size);
  std::vector<WCHAR> wide = AsWide(data, size);

  WCHAR out[kit::kCodePageText];
  kit::CodePage_GbkToWide(exact.data(), count, out);
  char gbk[kit::kCodePageText];
  kit::CodePage_WideToGbk(gbk, wide.data());
  std::vector<WCHAR> sys(size + 1);
  MultiByteToWideChar(936, 0, exact.data(), count, sys.data(), count + 1);

  std::string text = MapText(data, size);
  kit::CodePageTable* table = kit::CodePageTable_Create();
  table->map = kit::CodePageMap_Parse(text.data(), text.size());
  table->mapCount = table->map ? 1 : 0;
  for (int32_t codePage : {kit::kCodePageArabic, 1252, kit::kCodePageGbk}) {
    table->codePage = codePage;
    ThroughTable(table, exact.data(), count, wide.data());
  }
  kit::CodePageTable_Destroy(table);
  return 0;
}
