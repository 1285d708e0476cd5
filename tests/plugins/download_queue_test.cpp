// The traffic download queue "RoavelDownload": the overlay's client side
// against the real downloader program (RoavelDownloader, libcurl) fetching
// from a local HTTP server (python3 -m http.server on 127.0.0.1) that serves
// a traffic state file our writer made; and the client's rules (fields,
// slots, cancels, the retry wait) against a queue the test serves itself.
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "platform/platform.h"
#include "plugins/tflow/download_queue.h"
#include "plugins/tflow/traffic_download.h"
#include "tests/support/socat_partner.h"
#include "tests/support/test_support.h"
#include "tests/tools/loaded_libraries.h"
#include "tools/lib/traffic_writer.h"

// POSIX leaves this declaration to the program. Passing it to posix_spawnp gives the children this
// process's environment, including the object namespace set in SetUp.
extern char** environ;

namespace {

namespace fs = std::filesystem;

// The device path the client asks for; with the `--install` option below, the file lands at
// install/Tflow/310000.com on the host.
constexpr char kLocal[] = "\\Roavel\\Tflow\\310000.com";

// Shared-memory names of this test process only.
std::string Namespace() { return "dlq" + std::to_string(::getpid()) + "_"; }

// A child program, ended (SIGTERM) and waited for with the object.
class Child {
 public:
  // argv borrows the characters of `args`, which stay alive until the spawn call has returned. The
  // list must end with a null pointer.
  explicit Child(const std::vector<std::string>& args) {
    std::vector<char*> argv;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    // A bare name such as python3 is searched for in PATH, while a name with a slash is used as it
    // is. The pid is not defined after a failure, so it is reset.
    if (posix_spawnp(&pid_, argv[0], nullptr, nullptr, argv.data(), environ) != 0) pid_ = -1;
  }
  ~Child() {
    // The check is essential: kill with -1 would signal every process this user may signal.
    if (pid_ <= 0) return;
    ::kill(pid_, SIGTERM);
    ::waitpid(pid_, nullptr, 0);
  }
  // Tells that the spawn worked, not that the program is still running.
  bool ok() const { return pid_ > 0; }

 private:
  pid_t pid_ = -1;
};

// The block is shared with another process, so the state is read atomically. Acquire order makes
// the job fields written before a release store of the state visible too.
int32_t State(DownloadQueue* q, int32_t slot) {
  return std::atomic_ref<int32_t>(q->block->jobs[slot].state).load(std::memory_order_acquire);
}

// Polls every 5 ms of real time, whatever the virtual time given to the ticks. The condition is
// tested before the deadline, so it gets at least one try.
template <class F>
bool WaitFor(F&& done, int seconds = 20) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  while (!done()) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return true;
}

class DownloadQueueTest : public testing::Test {
 protected:
  void SetUp() override {
    // The variable reaches the child processes through their environment, and the call below sets
    // the same prefix for this process; both sides must agree to find the same block.
    setenv("ROAVEL_OBJECT_NAMESPACE", Namespace().c_str(), 1);
    Platform_SetObjectNamespace(Namespace().c_str());
    TrafficDownload_Init(&d_);
  }
  void TearDown() override {
    TrafficDownload_Close(&d_);
    // Set only by ServeQueue; in the tests with the real downloader the block is not ours to
    // unmap.
    if (own_) {
      UnmapViewOfFile(own_);
      CloseHandle(ownMapping_);
    }
  }
  // The test as the downloader: the block made with `slots` slots.
  DownloadBlock* ServeQueue(int32_t slots) {
    // INVALID_HANDLE_VALUE asks for shared memory with no file behind it; the client then finds it
    // by name.
    ownMapping_ = CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, kDownloadBlockBytes,
                                     kDownloadBlockName);
    own_ = static_cast<DownloadBlock*>(MapViewOfFile(ownMapping_, FILE_MAP_WRITE, 0, 0, 0));
    // The client posts nothing while the count is 0, so this is what opens the queue for use.
    own_->slotCount = slots;
    return own_;
  }
  TrafficDownload d_;
  HANDLE ownMapping_ = nullptr;
  DownloadBlock* own_ = nullptr;
};

// The real downloader and a local HTTP server serving "tfeed".
class WithDownloader : public DownloadQueueTest {
 protected:
  void SetUp() override {
    DownloadQueueTest::SetUp();
    // A skip leaves SetUp at once and the test body does not run, but TearDown still does; the
    // child pointers are then null and resetting them does nothing.
    if (!test::HaveProgram("python3")) GTEST_SKIP() << "python3 is not installed";
    const std::string downloader = std::string(ROAVEL_BIN_DIR) + "/RoavelDownloader";
    if (!fs::exists(downloader)) GTEST_SKIP() << "RoavelDownloader is not built (libcurl4-gnutls-dev missing)";
    fs::create_directories(root_.Host("served"));
    fs::create_directories(root_.Host("install/Tflow"));
    // Kept so that the installed file can be compared byte for byte with what was served.
    states_ = tools::TrafficStateBytes(tools::CyclingStates(300));
    test::WriteHostFile(root_.Host("served/tfeed"), states_);
    port_ = test::FreeLoopbackPort();
    server_ = std::make_unique<Child>(std::vector<std::string>{
        "python3", "-m", "http.server", std::to_string(port_), "--bind", "127.0.0.1", "--directory",
        root_.Host("served")});
    // The server has to accept connections before a job is posted, or the first download could
    // fail for the wrong reason.
    ASSERT_TRUE(WaitFor([&] { return test::ListensOnLoopback(port_); })) << "the HTTP server never listened";
    downloader_ = std::make_unique<Child>(std::vector<std::string>{
        downloader, "--poll-ms", "5", "--device-root", root_.dir(), "--install", root_.Host("install")});
    ASSERT_TRUE(downloader_->ok());
    std::snprintf(d_.server, sizeof d_.server, "http://127.0.0.1:%u", port_);
    // The downloader creates the block in its own time, so opening is repeated until the block
    // exists and its slot count has been filled in.
    ASSERT_TRUE(WaitFor([&] { return DownloadQueue_Open(&d_.queue) && DownloadQueue_Slots(&d_.queue) == 8; }));
  }
  void TearDown() override {
    // The downloader goes first, so it is not left fetching from a server that has gone.
    downloader_.reset();
    server_.reset();
    DownloadQueueTest::TearDown();
  }
  // Ticks (one virtual second each) until the pending job ends.
  DownloadOutcome TickUntilEnded() {
    // If nothing ends within WaitFor's 20 real seconds, the caller gets kDownloadWaiting and its
    // expectation fails.
    DownloadOutcome outcome = kDownloadWaiting;
    WaitFor([&] {
      outcome = TrafficDownload_Tick(&d_, 1000, "310000", kLocal);
      return outcome != kDownloadWaiting;
    });
    return outcome;
  }
  test::DeviceRoot root_;
  std::string states_;
  uint16_t port_ = 0;
  std::unique_ptr<Child> server_, downloader_;
};

// libcurl (and the TLS and name libraries it pulls in) comes with the first
// download: the help alone maps none of it; the jobs below load it.
TEST(Downloader, AnswersHelpWithoutLoadingLibcurl) {
  const std::string downloader = std::string(ROAVEL_BIN_DIR) + "/RoavelDownloader";
  if (!fs::exists(downloader)) GTEST_SKIP() << "RoavelDownloader is not built (libcurl4-gnutls-dev missing)";
  const auto libraries = loaded::LibrariesOf(downloader + " --help");
  // Without this, an empty or unreadable report would let the check below pass.
  ASSERT_TRUE(libraries.count("libc.so.6")) << "the loader's report was read";
  const char* const curl[] = {"libcurl", "libgnutls", "libnghttp2", "libssh2"};
  EXPECT_EQ(loaded::FirstOf(libraries, curl), "");
}

TEST_F(WithDownloader, AJobReachesStateFourAndItsFileIsInPlace) {
  // Asks for a download at the next tick without waiting for the period.
  d_.downloadNow = 1;
  EXPECT_EQ(TrafficDownload_Tick(&d_, 1000, "310000", kLocal), kDownloadWaiting);
  const int32_t slot = d_.queue.pending;
  ASSERT_GE(slot, 0);
  EXPECT_STREQ(d_.queue.block->jobs[slot].address, (std::string(d_.server) + "/tfeed").c_str());
  // Waits on the slot itself without ticking, because the next tick takes the result and frees the
  // slot, and the total and progress are to be read first.
  ASSERT_TRUE(WaitFor([&] { return State(&d_.queue, slot) == kJobDone; }));
  EXPECT_EQ(d_.queue.block->jobs[slot].total, static_cast<int32_t>(states_.size()));
  EXPECT_EQ(DownloadQueue_Progress(&d_.queue), 100);
  EXPECT_EQ(TrafficDownload_Tick(&d_, 1000, "310000", kLocal), kDownloadFinished);
  EXPECT_EQ(State(&d_.queue, slot), kJobFree);
  EXPECT_FALSE(DownloadQueue_Pending(&d_.queue));
  EXPECT_EQ(test::ReadHostFile(root_.Host("install/Tflow/310000.com")), states_);
  // The .part file holds the download in progress and must be gone once the real file is in place.
  EXPECT_FALSE(fs::exists(root_.Host("install/Tflow/310000.com.part")));
  // The block is its owner's only.
  struct stat st {};
  ASSERT_EQ(::stat(("/dev/shm/" + Namespace() + "RoavelDownload").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST_F(WithDownloader, EightCancelsLeaveTheQueueUsable) {
  // One round for each slot, so slots that were not given back would use up the queue.
  for (int i = 0; i < kDownloadSlots; ++i) {
    d_.downloadNow = 1;
    TrafficDownload_Tick(&d_, 1000, "310000", kLocal);
    ASSERT_TRUE(DownloadQueue_Pending(&d_.queue)) << "cancel " << i;
    DownloadQueue_Cancel(&d_.queue);
    // A forgotten job's end is never applied.
    EXPECT_EQ(TrafficDownload_Tick(&d_, 1000, "310000", kLocal), kDownloadNothing);
  }
  // A cancel only forgets the job; its slot stays taken until DownloadQueue_Check finds it ended
  // and frees it. `cancelled` reaches 0 when none are left.
  ASSERT_TRUE(WaitFor([&] {
    DownloadQueue_Check(&d_.queue);
    return d_.queue.cancelled == 0;
  })) << "forgotten slots were never freed";
  for (int32_t s = 0; s < kDownloadSlots; ++s) EXPECT_EQ(State(&d_.queue, s), kJobFree);
  d_.downloadNow = 1;
  EXPECT_EQ(TickUntilEnded(), kDownloadFinished);
}

TEST_F(WithDownloader, AMissingFeedFailsAndLeavesNoFile) {
  // The client appends /tfeed to this base, and the served directory has no such path, so the
  // server answers with an error.
  std::snprintf(d_.server, sizeof d_.server, "http://127.0.0.1:%u/missing", port_);
  d_.downloadNow = 1;
  EXPECT_EQ(TickUntilEnded(), kDownloadFailed);
  EXPECT_FALSE(fs::exists(root_.Host("install/Tflow/310000.com")));
  EXPECT_FALSE(fs::exists(root_.Host("install/Tflow/310000.com.part")));
}

// An answer larger than the overlay reads (1 MB) is cut off: the job fails
// and the traffic file fetched before stays as it was.
TEST_F(WithDownloader, AnOversizedAnswerFailsAndKeepsTheOldFile) {
  // 1 << 20 is 1048576 bytes, so this answer is exactly one byte over the limit.
  test::WriteHostFile(root_.Host("served/tfeed"), std::string((1 << 20) + 1, 'x'));
  test::WriteHostFile(root_.Host("install/Tflow/310000.com"), states_);
  d_.downloadNow = 1;
  EXPECT_EQ(TickUntilEnded(), kDownloadFailed);
  EXPECT_EQ(test::ReadHostFile(root_.Host("install/Tflow/310000.com")), states_);
  EXPECT_FALSE(fs::exists(root_.Host("install/Tflow/310000.com.part")));
}

TEST_F(DownloadQueueTest, FailuresAreTriedAgainAfterThirtySecondsDoublingUpToThePeriod) {
  DownloadBlock* block = ServeQueue(8);
  d_.periodMs = 300000;
  std::vector<int64_t> posts;
  // Virtual time in milliseconds. With the waits below the posts fall at 0, 31000, 92000, 213000,
  // 454000, 755000 and 1056000, well inside the loop's limit, which only stops a client that gave
  // up posting.
  int64_t now = 0;
  d_.sinceLastMs = d_.periodMs;  // the first download is due
  for (; now < 1500000 && posts.size() < 7; now += 1000) {
    TrafficDownload_Tick(&d_, 1000, "310000", kLocal);
    for (DownloadJob& job : block->jobs)
      if (std::atomic_ref<int32_t>(job.state).load() == kJobPosted) {
        // The test plays the downloader here: it notes the time of each posted job and fails it at
        // once, so the next tick sees the failure.
        posts.push_back(now);
        std::atomic_ref<int32_t>(job.state).store(kJobFailed);
      }
  }
  ASSERT_EQ(posts.size(), 7u);
  // The wait doubles from 30 s; after 240 s it would be 480 s, but the period of 300 s caps it.
  const int64_t waits[] = {30000, 60000, 120000, 240000, 300000, 300000};
  // The extra second is the tick that notices the failure: posted at 0, seen at 1000, posted again
  // 30000 later at 31000.
  for (size_t i = 0; i < 6; ++i) EXPECT_EQ(posts[i + 1] - posts[i], waits[i] + 1000) << "wait " << i;
}

TEST_F(DownloadQueueTest, PostsRefuseTextsPastTheirFieldsAndQueuesWithoutRoom) {
  DownloadBlock* block = ServeQueue(8);
  ASSERT_TRUE(DownloadQueue_Open(&d_.queue));
  // The field has 128 bytes including the terminator, so 127 characters are the longest text that
  // fits.
  const std::string fits(kDownloadTextSize - 1, 'a'), over(kDownloadTextSize, 'a');
  struct Case {
    const char* name;
    std::string address, local;
    int32_t slot;
  };
  const Case cases[] = {
      {"an address of 128 bytes is refused", over, kLocal, -1},
      {"a local file of 128 bytes is refused", "http://127.0.0.1/tfeed", over, -1},
      {"127 bytes fit", fits, fits, 0},
  };
  // The cases share one queue: the refused posts must take no slot, which is why the last one gets
  // slot 0.
  for (const Case& k : cases) {
    EXPECT_EQ(DownloadQueue_PostPending(&d_.queue, k.address.c_str(), k.local.c_str()), k.slot) << k.name;
    EXPECT_EQ(DownloadQueue_Pending(&d_.queue), k.slot >= 0) << k.name;
  }
  EXPECT_EQ(State(&d_.queue, 1), kJobFree);
  // Slot 0 is still held by the post above, so the next seven take 1 to 7 and the one after finds
  // no room.
  for (int32_t s = 1; s < 8; ++s) EXPECT_EQ(DownloadQueue_Post(&d_.queue, "a", "b", "", ""), s);
  EXPECT_EQ(DownloadQueue_Post(&d_.queue, "a", "b", "", ""), -1) << "all slots in use";
  block->slotCount = 0;
  // Freeing the slots first means that the refusal below can only come from the count of 0.
  for (DownloadJob& job : block->jobs) job.state = kJobFree;
  EXPECT_EQ(DownloadQueue_Post(&d_.queue, "a", "b", "", ""), -1) << "no slot count";
}

TEST(TrafficDownloadAddress, OnlyTheFiveCitiesWithAFeedAreFetched) {
  TrafficDownload d;
  TrafficDownload_Init(&d);
  std::snprintf(d.server, sizeof d.server, "http://feed.example");
  // {city} is replaced by the city code, so 110000 gives t110000; 310000 uses the plain server
  // instead.
  std::snprintf(d.cityServer, sizeof d.cityServer, "http://t{city}.example");
  struct Case {
    const char* city;
    const char* address;
  };
  // The last two rows are a name and a code one digit short; both must be turned down.
  const Case cases[] = {{"310000", "http://feed.example/tfeed"}, {"110000", "http://t110000.example/tfeed"},
                        {"320100", "http://t320100.example/tfeed"}, {"andorra", nullptr}, {"31000", nullptr}};
  for (const Case& k : cases) {
    char out[kDownloadTextSize];
    EXPECT_EQ(TrafficDownload_Address(&d, k.city, out, sizeof out), k.address != nullptr) << k.city;
    // The buffer is not initialised, so it is read only where an address is expected.
    if (k.address) { EXPECT_STREQ(out, k.address) << k.city; }
  }
}

}  // namespace
