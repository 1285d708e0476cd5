// "MapCodePage.T" written from its format: a title line; a label line with
// the number n of byte lines; n lines "byte value, second value, UTF-16
// code,"; then sections, each a line "NAME, m," and m lines "x, y,". Numbers
// are decimal, every field ends with a comma, every line with CR LF.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace tools {

class CodePageFileWriter {
 public:
  void SetTitle(const std::string& title) { title_ = title; }
  // The count written on the label line; by default the number of entries.
  void SetEntryCount(int64_t count) { entryCount_ = count; }
  void AddEntry(int64_t byte, int64_t second, int64_t wide);
  // A section of x, y lines, its count written as given.
  void AddSection(const std::string& name, int64_t count,
                  const std::vector<std::pair<int64_t, int64_t>>& lines);
  // A section whose line j is "j, bytes[j],".
  void AddByteSection(const std::string& name, const std::vector<uint8_t>& bytes);
  // Any other line, written as it stands.
  void AddLine(const std::string& line) { body_ += line + "\r\n"; }

  std::string Build() const;

 private:
  std::string title_ = "MapCodePage";
  int64_t entryCount_ = -1;
  std::vector<std::string> entries_;
  std::string body_;
};

// The code of each byte of a single-byte iconv(3) code page (for example
// "CP1252"), 0 where it has no character; false when iconv does not know it.
bool SingleByteCodes(const std::string& iconvName, std::vector<uint32_t>* codes);

// A single-byte code page from iconv(3) (for example "CP1256"): entry b for
// every byte b (code 0 where iconv has no character), and UPPER and CMPER
// sections that upper-case each byte whose character has an upper-case form
// in the same code page. False when iconv does not know the code page.
bool SingleByteCodePageFromIconv(const std::string& iconvName, CodePageFileWriter* writer);

}  // namespace tools
