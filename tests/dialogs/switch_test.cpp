// The switch between dialogs with the library's parts linked: a dialog
// whose creation switches again is refused instead of waiting for itself,
// and another thread waits until the switch is free.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "dialogs/msgdlg_module.h"
#include "dialogs/switch/dialog_switch.h"
#include "platform/platform.h"

namespace {

int32_t g_nested = 0;
int g_created = 0;

void* NestingCreate(MsgDlgHandle* handle, int32_t, const char*, int32_t) {
  ++g_created;
  g_nested = MsgDlg_OpenByCode(handle, 7, MSGDLG_RECENT);
  return nullptr;
}

const DlgKindOps kNesting = {NestingCreate, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr};

TEST(DialogSwitch, ASwitchReenteredOnItsOwnThreadReturnsMinusOne) {
  MsgDlgHandle* handle = MsgDlg_Load(nullptr, nullptr);
  ASSERT_NE(handle, nullptr);
  g_dlg.kinds[kKindFavMenu] = &kNesting;
  g_created = 0;
  EXPECT_EQ(MsgDlg_OpenByCode(handle, 11, MSGDLG_FAVOURITE_MENU), 11);
  EXPECT_EQ(g_created, 1);
  EXPECT_EQ(g_nested, -1);
  EXPECT_EQ(handle->host->dialogCode, MSGDLG_FAVOURITE_MENU) << "the refused switch changed nothing";
  // The switch is free again afterwards.
  EXPECT_EQ(MsgDlg_OpenByCode(handle, 12, 3), 12);
  EXPECT_EQ(handle->host->dialogCode, 3);
  MsgDlg_Exit(handle);
  EXPECT_EQ(MsgDlg_OpenByCode(handle, 1, 3), -1) << "without the module";
}

TEST(DialogSwitch, AnotherThreadWaitsUntilTheSwitchIsFree) {
  MsgDlgHandle* handle = MsgDlg_Load(nullptr, nullptr);
  ASSERT_NE(handle, nullptr);
  MsgDlgModule* m = g_dlg.module;
  m->switchFlag.store(1);  // held, as by a switch on another thread
  std::atomic<int32_t> result{0};
  Platform_UseVirtualClock(FALSE);  // time moves only when this thread says
  std::thread other([&] { result = MsgDlg_OpenByCode(handle, 5, 3); });
  ASSERT_TRUE(Platform_AwaitClockWaiters(1, 60000));  // in its 100-ms poll
  Platform_AdvanceClock(300);
  ASSERT_TRUE(Platform_AwaitClockWaiters(1, 60000));
  EXPECT_EQ(result.load(), 0) << "it waits";
  m->switchFlag.store(0);
  Platform_AdvanceClock(100);
  other.join();
  Platform_UseRealClock();
  EXPECT_EQ(result.load(), 5);
  EXPECT_EQ(handle->host->dialogCode, 3);
  MsgDlg_Exit(handle);
}

int g_made = 0, g_freed = 0;
int g_object = 0;
void* CountingCreate(MsgDlgHandle*, int32_t, const char*, int32_t) {
  ++g_made;
  return &g_object;
}
void CountingDestroy(void*) { ++g_freed; }
const DlgKindOps kCounting = {CountingCreate, CountingDestroy, nullptr, nullptr, nullptr, nullptr, nullptr};

// The nearby index and the favourites menu, when open, are kept by their
// own code (only repainted); any other code closes them.
TEST(DialogSwitch, AnOpenNearbyIndexOrFavouritesMenuIsKeptByItsOwnCode) {
  struct Case {
    int32_t code;
    DlgKindId kind;
  } const cases[] = {{MSGDLG_NEARBY_INDEX, kKindNearbyIndex}, {MSGDLG_FAVOURITE_MENU, kKindFavMenu}};
  for (const Case& c : cases) {
    MsgDlgHandle* handle = MsgDlg_Load(nullptr, nullptr);
    ASSERT_NE(handle, nullptr);
    g_dlg.kinds[c.kind] = &kCounting;
    g_made = g_freed = 0;
    MsgDlg_OpenByCode(handle, -1, c.code);
    MsgDlg_OpenByCode(handle, -1, c.code);
    EXPECT_EQ(g_made, 1) << c.code;
    EXPECT_EQ(g_freed, 0) << c.code;
    EXPECT_EQ(g_dlg.objects[c.kind], &g_object) << c.code;
    EXPECT_EQ(handle->host->dialogCode, c.code);
    MsgDlg_OpenByCode(handle, -1, 3);
    EXPECT_EQ(g_freed, 1) << c.code << ": another code closes it";
    MsgDlg_OpenByCode(handle, -1, c.code);
    EXPECT_EQ(g_made, 2) << c.code << ": made again once closed";
    MsgDlg_Exit(handle);
  }
}

}  // namespace
