/*
 * Checks which memory backs the blocks of the pool, reading /proc/self to see mappings and open
 * descriptors. Below kMemPoolHeapLimit a block takes no slot; from that size on it takes one, and
 * the pool maps a temporary file it has already deleted, or anonymous memory once such a file
 * could not be made. PoolTest gives each test a pool and a folder of its own, PoolOutside starts
 * pools with a named library, and PoolEngine covers the pool that engines share. Blocks are freed
 * through the address of the caller's pointer, which is set to null.
 */
#include "core/api/engine_setup.h"
#include "core/map/mem_pool.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "core/map/huffman.h"
#include "core/map/map_engine.h"
#include "kit/pkg.h"
#include "platform/platform.h"
#include "tests/support/test_support.h"
#include "tools/lib/huffman_writer.h"
#include "tools/lib/pkg_writer.h"

namespace {

namespace fs = std::filesystem;

// What backs an address: the path column of /proc/self/maps ("" for plain
// anonymous memory such as the heap).
std::string BackingOf(const void* address) {
  auto at = reinterpret_cast<uintptr_t>(address);
  std::ifstream maps("/proc/self/maps");
  std::string line;
  while (std::getline(maps, line)) {
    std::istringstream in(line);
    std::string range, perms, offset, dev, inode;
    in >> range >> perms >> offset >> dev >> inode;
    // The range is two hexadecimal numbers joined by a dash; the second is the first address past
    // the mapping, hence the test at >= hi.
    uintptr_t lo = std::stoull(range.substr(0, range.find('-')), nullptr, 16);
    uintptr_t hi = std::stoull(range.substr(range.find('-') + 1), nullptr, 16);
    if (at < lo || at >= hi) continue;
    std::string path;
    // Skips the padding and takes the rest of the line, so the " (deleted)" after a path is kept.
    // Without a path the read fails and the string stays empty.
    std::getline(in >> std::ws, path);
    return path;
  }
  // No mapping holds the address, which "?" tells apart from the empty path.
  return "?";
}

size_t EntriesIn(const std::string& folder) {
  size_t n = 0;
  for (auto it = fs::directory_iterator(folder); it != fs::directory_iterator(); ++it) ++n;
  return n;
}

// The listing opens a descriptor itself and counts it, so compare two results rather than use one
// alone.
size_t OpenDescriptors() { return EntriesIn("/proc/self/fd"); }

std::u16string Name(const MemPoolSlot& slot) { return slot.name; }

// A pool in inside mode whose temporary files go to "\RoavelMem" under a
// fresh device root.
class PoolTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The folder has to exist before the first large allocation; without it the pool turns to
    // anonymous memory for good.
    fs::create_directory(Folder());
    MemPool_SetTempFolder(u"\\RoavelMem");
    pool_ = MemPool_Init();
    ASSERT_NE(pool_, nullptr);
    ASSERT_EQ(pool_->slotCount, 0);  // a record: no outside library in the install folder
  }
  // The folder setting belongs to no single pool, so it is put back for later tests.
  // NothingStaysOnDiskAfterExit leaves pool_ null, so MemPool_Exit is also called with null here.
  void TearDown() override {
    MemPool_Exit(pool_);
    MemPool_SetTempFolder(kMemPoolDefaultFolder);
  }
  std::string Folder() const { return root_.Host("RoavelMem"); }
  // Linux adds " (deleted)" to the path of an unlinked file in the maps listing.
  std::string TempFileOf(const char* name) const {
    return Folder() + "/" + name + ".TMP (deleted)";
  }

  test::DeviceRoot root_;
  MemPool* pool_ = nullptr;
};

TEST_F(PoolTest, HeapBelow64KAndUnlinkedTemporaryFilesFrom64K) {
  EXPECT_EQ(MemPool_Alloc(pool_, 0), nullptr);
  void* small = MemPool_Alloc(pool_, kMemPoolHeapLimit - 1);
  ASSERT_NE(small, nullptr);
  EXPECT_EQ(pool_->slotCount, 0);

  void* large = MemPool_Alloc(pool_, kMemPoolHeapLimit);
  ASSERT_NE(large, nullptr);
  EXPECT_EQ(pool_->slotCount, 1);
  EXPECT_EQ(pool_->slots[0].view, large);
  EXPECT_EQ(Name(pool_->slots[0]), u"0");
  // Backed by the slot's file, named by the slot's index and already deleted:
  // the folder holds nothing another process could open.
  EXPECT_EQ(BackingOf(large), TempFileOf("0"));
  EXPECT_EQ(EntriesIn(Folder()), 0u);
  std::memset(large, 0xA5, kMemPoolHeapLimit);

  MemPool_Free(pool_, &small);
  MemPool_Free(pool_, &large);
  EXPECT_EQ(small, nullptr);
  EXPECT_EQ(large, nullptr);
  EXPECT_EQ(pool_->slots[0].view, nullptr);
  MemPool_Free(pool_, &large);  // a second release through the same cell does nothing
  MemPool_Free(pool_, nullptr);
}

TEST_F(PoolTest, FreedSlotIsReusedUnderItsName) {
  void* blocks[3];
  for (void*& b : blocks) b = MemPool_Alloc(pool_, 1 << 20);
  MemPool_Free(pool_, &blocks[1]);
  // The freed slot 1 is taken again although the size differs, and slotCount stays 3: it tells how
  // many slots have been used so far, not how many blocks are live.
  void* again = MemPool_Alloc(pool_, 200000);
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(pool_->slots[1].view, again);
  EXPECT_EQ(Name(pool_->slots[1]), u"1");
  EXPECT_EQ(BackingOf(again), TempFileOf("1"));
  EXPECT_EQ(pool_->slotCount, 3);
  MemPool_Free(pool_, &again);
  MemPool_Free(pool_, &blocks[0]);
  MemPool_Free(pool_, &blocks[2]);
}

TEST_F(PoolTest, The1025thBlockIsRefusedAndHeldBlocksCostNoDescriptors) {
  // Taken before the loop, so that an equal number afterwards shows that held blocks keep no
  // descriptor open.
  size_t descriptors = OpenDescriptors();
  std::vector<void*> blocks;
  for (int i = 0; i < kMemPoolSlots; ++i) {
    blocks.push_back(MemPool_Alloc(pool_, kMemPoolHeapLimit));
    ASSERT_NE(blocks.back(), nullptr) << i;
  }
  EXPECT_EQ(OpenDescriptors(), descriptors);
  EXPECT_EQ(EntriesIn(Folder()), 0u);
  EXPECT_EQ(MemPool_Alloc(pool_, kMemPoolHeapLimit), nullptr);
  EXPECT_EQ(pool_->slotCount, kMemPoolSlots);
  // Slot names are the index in hexadecimal: the last slot, 1023, is 3FF, and slot 500 below is
  // 1F4.
  EXPECT_EQ(Name(pool_->slots[kMemPoolSlots - 1]), u"3FF");

  MemPool_Free(pool_, &blocks[500]);
  blocks[500] = MemPool_Alloc(pool_, 3 * kMemPoolHeapLimit);
  ASSERT_NE(blocks[500], nullptr);
  EXPECT_EQ(pool_->slots[500].view, blocks[500]);
  EXPECT_EQ(BackingOf(blocks[500]), TempFileOf("1F4"));
  for (void*& b : blocks) MemPool_Free(pool_, &b);
  EXPECT_EQ(EntriesIn(Folder()), 0u);
}

TEST_F(PoolTest, APlantedLinkRedirectsNothing) {
  std::string victim = root_.Host("victim");
  test::WriteHostFile(victim, "untouched");
  // The link sits at the name slot 0 would use, so a pool that followed it would map the other
  // file and the memset below would change it.
  fs::create_symlink(victim, Folder() + "/0.TMP");
  void* block = MemPool_Alloc(pool_, kMemPoolHeapLimit);
  ASSERT_NE(block, nullptr);
  std::memset(block, 'x', kMemPoolHeapLimit);
  EXPECT_EQ(test::ReadHostFile(victim), "untouched");
  // The file could not be made: the block is anonymous memory, and so are
  // later ones, even with the way clear again.
  EXPECT_EQ(BackingOf(block), "/memfd:roavel-mapping (deleted)");
  fs::remove(Folder() + "/0.TMP");
  void* later = MemPool_Alloc(pool_, 1 << 20);
  EXPECT_EQ(BackingOf(later), "/memfd:roavel-mapping (deleted)");
  MemPool_Free(pool_, &block);
  MemPool_Free(pool_, &later);
}

TEST_F(PoolTest, WithoutTheFolderBlocksComeFromThePageFileForGood) {
  MemPool_SetTempFolder(u"\\NoSuchFolder");
  void* first = MemPool_Alloc(pool_, kMemPoolHeapLimit);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(BackingOf(first), "/memfd:roavel-mapping (deleted)");
  fs::create_directory(root_.Host("NoSuchFolder"));
  void* later = MemPool_Alloc(pool_, 1 << 20);
  ASSERT_NE(later, nullptr);
  EXPECT_EQ(BackingOf(later), "/memfd:roavel-mapping (deleted)");
  EXPECT_EQ(EntriesIn(root_.Host("NoSuchFolder")), 0u);
  MemPool_Free(pool_, &first);
  MemPool_Free(pool_, &later);
}

TEST_F(PoolTest, NothingStaysOnDiskAfterExit) {
  void* a = MemPool_Alloc(pool_, 1 << 20);
  void* b = MemPool_Alloc(pool_, 1 << 20);
  MemPool_Free(pool_, &a);
  MemPool_Exit(pool_);  // b is still held: it is not released, and not on disk
  // Keeps TearDown from ending the same pool twice.
  pool_ = nullptr;
  EXPECT_EQ(EntriesIn(Folder()), 0u);
  static_cast<char*>(b)[0] = 1;  // the block itself stays usable
}

TEST_F(PoolTest, ThreadsNeverShareASlot) {
  constexpr int kThreads = 8, kEach = 100;
  std::vector<std::thread> threads;
  // Sized before the threads start, so each thread appends to a vector of its own and no lock is
  // needed.
  std::vector<std::vector<void*>> held(kThreads);
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      for (int i = 0; i < kEach; ++i) {
        void* b = MemPool_Alloc(pool_, kMemPoolHeapLimit);
        if (b) std::memset(b, t + 1, kMemPoolHeapLimit);
        held[t].push_back(b);
        // Frees the block of the round before at i = 2, 5, ..., 98, which is 33 times per thread,
        // and leaves null in its cell.
        if (i % 3 == 2) MemPool_Free(pool_, &held[t][i - 1]);
      }
    });
  }
  for (auto& th : threads) th.join();
  int live = 0;
  for (int t = 0; t < kThreads; ++t) {
    for (void*& b : held[t]) {
      if (!b) continue;
      ++live;
      auto* bytes = static_cast<unsigned char*>(b);
      // The fill values 1 to 8 differ per thread, so another value here means that two threads
      // wrote to the same memory.
      EXPECT_EQ(bytes[0], t + 1);
      EXPECT_EQ(bytes[kMemPoolHeapLimit - 1], t + 1);
      MemPool_Free(pool_, &b);
    }
  }
  // 100 - 33 = 67 blocks per thread, 536 in all. That is below the slot count, and a refused
  // request would make the sum fall short.
  EXPECT_EQ(live, kThreads * (kEach - kEach / 3));
  for (int i = 0; i < pool_->slotCount; ++i) EXPECT_EQ(pool_->slots[i].view, nullptr);
}

TEST(PoolOutside, EveryRequestGoesToTheOutsideLibrary) {
  HMODULE fake = LoadLibraryW(u"RoavelOtherMemFake");  // keeps the counters readable
  ASSERT_NE(fake, nullptr);
  auto counter = [&](const char* name) { return *static_cast<int32_t*>(GetProcAddress(fake, name)); };
  // Later counts are compared with these starting values, as the library may have been used before
  // in this process.
  int32_t inits = counter("fake_inits"), allocs = counter("fake_allocs");
  int32_t frees = counter("fake_frees"), exits = counter("fake_exits");

  MemPool* pool = MemPool_InitWith(u"RoavelOtherMemFake.dll");
  EXPECT_EQ(reinterpret_cast<HMODULE>(pool), fake);  // the module handle, not a record
  EXPECT_EQ(MemPool_Shared(), pool);
  EXPECT_EQ(counter("fake_inits"), inits + 1);
  // The empty request does not reach the library: fake_allocs rises by just one for this call and
  // the next together.
  EXPECT_EQ(MemPool_Alloc(pool, 0), nullptr);
  void* block = MemPool_Alloc(pool, 10);
  ASSERT_NE(block, nullptr);
  EXPECT_EQ(counter("fake_allocs"), allocs + 1);
  EXPECT_EQ(*static_cast<size_t*>(GetProcAddress(fake, "fake_last_size")), 10u);
  MemPool_Free(pool, &block);
  EXPECT_EQ(block, nullptr);
  EXPECT_EQ(counter("fake_frees"), frees + 1);
  MemPool_Exit(pool);
  EXPECT_EQ(counter("fake_exits"), exits + 1);
  EXPECT_EQ(counter("fake_exit_code"), 0);
  EXPECT_EQ(MemPool_Shared(), nullptr);
  FreeLibrary(fake);
}

TEST(PoolOutside, ALibraryWithoutTheEntryPointsMeansInsideMode) {
  MemPool* pool = MemPool_InitWith(u"RoavelBaseDll");
  ASSERT_NE(pool, nullptr);
  void* block = MemPool_Alloc(pool, kMemPoolHeapLimit);
  // A filled slot shows that the pool is a record of the inside mode and not a module handle.
  EXPECT_EQ(pool->slots[0].view, block);
  MemPool_Free(pool, &block);
  MemPool_Exit(pool);
}

TEST(PoolEngine, TheEngineOwnsTheSharedPool) {
  MapEngine* engine = MapEngine_New();
  ASSERT_NE(engine->pool, nullptr);
  EXPECT_EQ(MemPool_Shared(), engine->pool);
  EXPECT_EQ(MapEngine_Free(engine), 1);
  EXPECT_EQ(MemPool_Shared(), nullptr);
}

TEST(PoolEngine, TwoEnginesShareThePoolUntilTheLastOneEnds) {
  // The second engine's reader decodes a member into the shared pool after
  // the first engine is gone.
  test::DeviceRoot root;
  // Large enough to need a slot; a block from the heap would not be found in the search through
  // the slots below.
  const std::string raw(3 * kMemPoolHeapLimit, 'q');
  tools::PkgWriter writer;
  writer.SetHeaderText("two engines");
  writer.Add("m", tools::HuffmanPack(raw));
  writer.Save(root.Host("m.pkg"));

  MapEngine* first = MapEngine_New();
  MapEngine* second = MapEngine_New();
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(first->pool, second->pool);
  EXPECT_EQ(MapEngine_Free(first), 1);
  ASSERT_EQ(MemPool_Shared(), second->pool);

  kit::PkgArchive* archive = kit::Pkg_Open(nullptr, "\\m.pkg,m", "rb");
  ASSERT_NE(archive, nullptr);
  uint8_t* out = nullptr;
  uint32_t size = 0;
  ASSERT_EQ(Huff_ReadMember(&archive, &out, 0, &size, 1, nullptr, nullptr), 1);
  ASSERT_EQ(size, raw.size());
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(out), size), raw);
  bool mapped = false;  // a block of the live pool
  for (int i = 0; i < second->pool->slotCount; ++i) mapped |= second->pool->slots[i].view == out;
  EXPECT_TRUE(mapped);
  // MemPool_Free needs the address of a void*, so the block goes through a copy. It is released
  // before the last engine is freed, because that ends the pool.
  void* block = out;
  MemPool_Free(second->pool, &block);
  kit::Pkg_Close(archive);
  EXPECT_EQ(MapEngine_Free(second), 1);
  EXPECT_EQ(MemPool_Shared(), nullptr);
}

}  // namespace
