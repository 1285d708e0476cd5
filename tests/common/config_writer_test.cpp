// The configuration writer: one key rewritten in memory (the header line,
// lines without a comma dropped, the key's line moved to the end), and
// files rewritten whole through a temporary file, refused rather than cut
// when a value, a line or the file does not fit.
#include "common/config_writer.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "tests/support/test_support.h"

namespace {

namespace fs = std::filesystem;

// The input is the whole old text and want the whole new one, so a case also pins the order of the
// lines and their CRLF ends, even where the input had LF or no line end at all.
struct RewriteCase {
  const char* what;
  std::string input;
  const char* key;
  const char* line;
  std::string want;
};

TEST(ConfigRewrite, TheKeysLineMovesToTheEndUnderTheHeader) {
  const std::string header = "// Roavel \r\n";
  const RewriteCase cases[] = {
      {"header, A, B: A goes after B", header + "A,1,\r\nB,2,\r\n", "A", "A,9,",
       header + "B,2,\r\nA,9,\r\n"},
      {"a comment line without a comma disappears", "// note\r\nB,2,\r\n\r\n", "A", "A,1,",
       header + "B,2,\r\nA,1,\r\n"},
      {"LF alone ends a line too", "B,2,\nC,3,", "B", "B,5,", header + "C,3,\r\nB,5,\r\n"},
      {"a key matches its whole first field", "AB,1,\r\nA,2,\r\nA\r\n", "A", "A,3,",
       header + "AB,1,\r\nA,3,\r\n"},
      {"a comma alone is too short to keep", ",\r\nB,1,\r\n", "Z", "Z,0,",
       header + "B,1,\r\nZ,0,\r\n"},
      {"an empty input", "", "K", "K,v,", header + "K,v,\r\n"},
  };
  std::vector<char> out(kCfgFileBytes);
  for (const RewriteCase& c : cases) {
    const int32_t n = NavCore_WriteConfigKey(c.key, c.line, out.data(), c.input.c_str());
    EXPECT_EQ(std::string(out.data()), c.want) << c.what;
    // The return value is the length of the text without its closing zero.
    EXPECT_EQ(n, static_cast<int32_t>(c.want.size())) << c.what;
  }
}

TEST(ConfigRewrite, AResultThatDoesNotFitIsNotCut) {
  std::vector<char> out(kCfgFileBytes);
  std::string input;
  while (input.size() < kCfgFileBytes - 40) input += "Key" + std::to_string(input.size()) + ",1,\r\n";
  // The loop leaves at least kCfgFileBytes - 40 characters. The 12-character header and the new
  // line, 40 characters and its CRLF, add 54, so the result passes the end by at least 14.
  EXPECT_EQ(NavCore_WriteConfigKey("New", "New,a long enough value to pass the end,", out.data(),
                                   input.c_str()),
            -1);
  // A refusal leaves an empty string, so a caller that ignores the -1 does not find half a
  // configuration in the buffer.
  EXPECT_STREQ(out.data(), "");
  const std::string longLine = "L," + std::string(kCfgLineChars, 'x') + ",\r\n";
  EXPECT_EQ(NavCore_WriteConfigKey("A", "A,1,", out.data(), longLine.c_str()), -1)
      << "a line longer than the writer keeps";
}

// A configuration file under a scratch device root.
struct CfgFile {
  test::DeviceRoot root;
  // Host and Device name the same file: the test reads and writes it through the first, the writer
  // gets the second.
  std::string Host() const { return root.Host("roavel_nav.cfg"); }
  const char* Device() const { return "\\roavel_nav.cfg"; }
  int32_t Write(const char* key, const char* line) {
    const CfgKeyLine kl{key, line};
    return CfgFile_Rewrite(Device(), &kl, 1);
  }
};

TEST(ConfigFile, KeysAreRewrittenInTurnAndTheFileReadsBack) {
  CfgFile f;
  test::WriteHostFile(f.Host(), "// Roavel \r\nStartScale,2.5,\r\nTOPMOST,0,\r\n");
  CfgArrays* arrays = NavCore_CfgArraysAlloc(2);
  ASSERT_NE(arrays, nullptr);
  // These two walk the entries while arrays keeps the starts, which the write and the free below
  // still need.
  char* key = arrays->keys;
  char* line = arrays->lines;
  std::strcpy(key, "StartScale");
  std::strcpy(line, "StartScale,3,");
  // Both pointers step together, so the second key stays paired with the second line.
  NavCore_CfgArraysNext(&key, &line);
  std::strcpy(key, "CodePage");
  std::strcpy(line, "CodePage,936,");
  // The keys are moved to the end one after the other, which leaves TOPMOST first, then
  // StartScale, then CodePage.
  EXPECT_EQ(NavCore_WriteConfigKeys(2, arrays->keys, arrays->lines, f.Device()), 1);
  NavCore_CfgArraysFree(arrays);
  EXPECT_EQ(test::ReadHostFile(f.Host()),
            "// Roavel \r\nTOPMOST,0,\r\nStartScale,3,\r\nCodePage,936,\r\n");
  EXPECT_FALSE(fs::exists(f.Host() + ".tmp"));
  // A missing file is written new.
  fs::remove(f.Host());
  EXPECT_EQ(f.Write("ShareGpsData", "ShareGpsData,1,"), 1);
  EXPECT_EQ(test::ReadHostFile(f.Host()), "// Roavel \r\nShareGpsData,1,\r\n");
}

TEST(ConfigFile, ValuesThatDoNotFitAreRefusedAndTheFileStays) {
  const std::string before = "// Roavel \r\nA,1,\r\n";
  struct Case {
    const char* what;
    std::string key, line;
    // 1 for a file written, 0 for a refusal. The last two cases lie on either side of the limit:
    // "A," and kCfgLineChars - 2 more characters fill a line exactly, while two characters more
    // are refused.
    int32_t want;
  } cases[] = {
      {"a line break in the value would add a key", "A", "A,1,\r\nTOPMOST,-3,", 0},
      {"a line without a comma is dropped by the next rewrite", "A", "A", 0},
      {"a key with a comma never matches its line", "A,B", "A,B,1,", 0},
      {"an empty key", "", ",1,", 0},
      {"a key longer than its entry", std::string(kCfgKeyEntry, 'k'), "k,1,", 0},
      {"a line longer than the writer keeps", "A", "A," + std::string(kCfgLineChars, 'v'), 0},
      {"a fitting line", "A", "A," + std::string(kCfgLineChars - 2, 'v'), 1},
  };
  for (const Case& c : cases) {
    // A new device root for each case, so the one write that succeeds cannot change the file
    // another case compares.
    CfgFile f;
    test::WriteHostFile(f.Host(), before);
    const CfgKeyLine kl{c.key, c.line};
    EXPECT_EQ(CfgFile_Rewrite(f.Device(), &kl, 1), c.want) << c.what;
    if (c.want == 0) {
      EXPECT_EQ(test::ReadHostFile(f.Host()), before) << c.what;
    }
  }
  // Entries of the arrays without their zero.
  CfgFile f;
  test::WriteHostFile(f.Host(), before);
  // Each array is exactly one entry long and holds no zero, so a writer that looked for the end of
  // the string without a bound would read past the vector.
  std::vector<char> keys(kCfgKeyEntry, 'k'), lines(kCfgLineEntry, 'v');
  EXPECT_EQ(NavCore_WriteConfigKeys(1, keys.data(), lines.data(), f.Device()), 0);
  // Missing arrays or a count of zero give -1, apart from the 0 of a value that is refused.
  EXPECT_EQ(NavCore_WriteConfigKeys(1, nullptr, lines.data(), f.Device()), -1);
  EXPECT_EQ(NavCore_WriteConfigKeys(0, keys.data(), lines.data(), f.Device()), -1);
  EXPECT_EQ(test::ReadHostFile(f.Host()), before);
}

TEST(ConfigFile, FilesTheWriterCannotTakeWholeAreLeftAlone) {
  // The content is a std::string because one case holds a zero byte: its length of 13 is 6
  // characters, the zero and 6 more, where the literal alone would end at the zero.
  struct Case {
    const char* what;
    std::string content;
  } cases[] = {
      {"larger than the writer takes", "// Roavel \r\n" + std::string(kCfgFileBytes, 'x')},
      {"a zero byte inside", std::string("A,1,\r\n\0B,2,\r\n", 13)},
      {"a line longer than kept", "L," + std::string(kCfgLineChars + 5, 'x') + ",\r\n"},
  };
  for (const Case& c : cases) {
    CfgFile f;
    test::WriteHostFile(f.Host(), c.content);
    EXPECT_EQ(f.Write("A", "A,2,"), 0) << c.what;
    // The old content must survive byte for byte, since rewriting only the part that could be read
    // would lose the rest.
    EXPECT_EQ(test::ReadHostFile(f.Host()), c.content) << c.what;
  }
}

TEST(ConfigFile, AFileThatCannotBeWrittenIsReportedSoAndNoPathIsCut) {
  CfgFile f;
  test::WriteHostFile(f.Host(), "A,1,\r\n");
  // A folder that refuses new files: the temporary file cannot be made.
  ASSERT_EQ(::chmod(f.root.dir().c_str(), 0555), 0);
  // The file itself stays writable and only its folder is closed, so the 0 comes from the
  // temporary file.
  if (::geteuid() != 0) {  // the superuser writes anyway
    EXPECT_EQ(f.Write("A", "A,2,"), 0);
    EXPECT_EQ(test::ReadHostFile(f.Host()), "A,1,\r\n");
  }
  ::chmod(f.root.dir().c_str(), 0755);
  // A missing folder.
  const CfgKeyLine kl{"A", "A,1,"};
  EXPECT_EQ(CfgFile_Rewrite("\\no\\such\\folder\\x.cfg", &kl, 1), 0);
  // A path longer than the system's paths is refused, never cut to a shorter one.
  const std::string longPath = "\\" + std::string(MAX_PATH, 'p') + ".cfg";
  // With the backslash and ".cfg" the path is MAX_PATH + 5 characters long.
  EXPECT_EQ(CfgFile_Rewrite(longPath.c_str(), &kl, 1), 0);
  // A null path is reported as 0, like the other files that cannot be written.
  EXPECT_EQ(CfgFile_Rewrite(nullptr, &kl, 1), 0);
}

}  // namespace
