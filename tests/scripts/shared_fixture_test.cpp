// The fixtures the shards of one run of the test command share
// (scripts/run-tests.sh names their folder in ROAVEL_SHARED_FIXTURES): a
// whole file another process left is read and nothing is made; a file cut
// short, grown or without its length is made afresh and written whole; and
// without the folder a fixture is made once a process.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

#include "tests/support/test_support.h"

namespace {

// ROAVEL_SHARED_FIXTURES set to `folder` while the object lives (or unset),
// then put back as it was.
class SharedFolder {
 public:
  explicit SharedFolder(const std::string* folder) {
    if (const char* was = std::getenv("ROAVEL_SHARED_FIXTURES")) was_ = was;
    if (folder) {
      setenv("ROAVEL_SHARED_FIXTURES", folder->c_str(), 1);
    } else {
      unsetenv("ROAVEL_SHARED_FIXTURES");
    }
  }
  ~SharedFolder() {
    if (was_) {
      setenv("ROAVEL_SHARED_FIXTURES", was_->c_str(), 1);
    } else {
      unsetenv("ROAVEL_SHARED_FIXTURES");
    }
  }

 private:
  std::optional<std::string> was_;
};

TEST(SharedFixture, AWholeFileIsReadAndAnyOtherIsMadeAfreshAndWrittenWhole) {
  struct Case {
    const char* name;
    std::string left;  // the file another process left, if any
    bool made;
  } const cases[] = {
      {"none", "", true},
      {"whole", std::string("0000000000000005\nthere"), false},
      {"empty bytes", std::string("0000000000000000\n"), false},
      {"cut short", std::string("0000000000000009\nthere"), true},
      {"grown", std::string("0000000000000002\nthere"), true},
      {"no newline", std::string("0000000000000005-there"), true},
      {"not hex", std::string("00000000000000x5\nthere"), true},
      {"shorter than its length", std::string("0005\nthere"), true},
  };
  test::DeviceRoot scratch;
  const std::string folder = scratch.Host("fixtures");
  const SharedFolder shared(&folder);
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string name = "case-" + std::to_string(n++);
    if (!c.left.empty()) {
      std::filesystem::create_directories(folder);
      test::WriteHostFile(folder + "/" + name, c.left);
    }
    int makes = 0;
    const std::string got = test::SharedFixture(name, [&makes] {
      ++makes;
      return std::string("made here");
    });
    EXPECT_EQ(makes, c.made ? 1 : 0);
    EXPECT_EQ(got, c.made ? "made here" : c.left.substr(17));
    if (c.made) {
      EXPECT_EQ(test::ReadHostFile(folder + "/" + name), "0000000000000009\nmade here") << "written whole";
    }
    // Asked again, the process keeps what it has.
    EXPECT_EQ(test::SharedFixture(name, [&makes] {
                ++makes;
                return std::string("again");
              }),
              got);
    EXPECT_EQ(makes, c.made ? 1 : 0);
  }
}

TEST(SharedFixture, WithoutTheSharedFolderAFixtureIsMadeOnceAProcess) {
  const SharedFolder none(nullptr);
  int makes = 0;
  const auto make = [&makes] {
    ++makes;
    return std::string(1000, 'x');
  };
  EXPECT_EQ(test::SharedFixture("without-folder", make), std::string(1000, 'x'));
  EXPECT_EQ(test::SharedFixture("without-folder", make), std::string(1000, 'x'));
  EXPECT_EQ(makes, 1);
}

}  // namespace
