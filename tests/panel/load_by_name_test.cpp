// RoavelOprt_A_Dll bound as the shell binds it: loaded by file name through
// the platform, its two exports looked up, all 34 operations filled, its
// shared record with its defaults, and unloaded again.
#include <gtest/gtest.h>

#include "panel/oprt_api.h"
#include "platform/platform.h"

namespace {

TEST(PanelLibrary, LoadingByFileNameGivesTheThirtyFourOperations) {
  HMODULE module = LoadLibraryW(u"RoavelOprt_A_Dll.dll");
  ASSERT_NE(module, nullptr);
  auto load = reinterpret_cast<LoadRoavelOprtAFn>(GetProcAddress(module, "Load_RoavelOprtA"));
  auto exit = reinterpret_cast<ExitRoavelOprtAFn>(GetProcAddress(module, "Exit_RoavelOprtA"));
  ASSERT_NE(load, nullptr);
  ASSERT_NE(exit, nullptr);
  int instance = 0;
  OprtHandle* handle = load(nullptr, reinterpret_cast<HINSTANCE>(&instance));
  ASSERT_NE(handle, nullptr);
  void* const* slots = reinterpret_cast<void* const*>(handle->ops);
  for (int i = 0; i < kOprtOpsSlots; ++i) EXPECT_NE(slots[i], nullptr) << "slot " << i;
  OprtShared* s = handle->shared;
  EXPECT_EQ(s->hostInstance, reinterpret_cast<HINSTANCE>(&instance));
  EXPECT_EQ(s->keyMode, 1);
  EXPECT_EQ(s->cursorStep, 6);
  EXPECT_EQ(s->withTts, 1);
  EXPECT_EQ(s->noReloadRoutePage, 1);
  EXPECT_EQ(s->showZoomZw, 1);
  EXPECT_EQ(s->startPages[3], 1);
  EXPECT_EQ(s->variablePages[23], 1);
  EXPECT_FLOAT_EQ(s->timeZoneHours, -10000.0f);
  ASSERT_NE(s->pageTable, nullptr);
  EXPECT_EQ(s->pageTable->tail.routePoints[11].mapIndex, -1);
  EXPECT_EQ(handle->ops->Oprt_GetButton(127, 47), &s->pageTable->pages[127].buttons[47]);
  EXPECT_EQ(handle->ops->Oprt_RunButton(-1, -1, ""), 0);
  // One panel at a time.
  EXPECT_EQ(load(nullptr, nullptr), nullptr);
  EXPECT_EQ(exit(handle), 1);
  EXPECT_TRUE(FreeLibrary(module));
}

}  // namespace
