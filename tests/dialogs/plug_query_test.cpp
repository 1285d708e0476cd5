// The plug-in search list: the plug-in's search function gets every typed
// key after a stop call, plain rows (-2) get their indexes as identifiers,
// and OK hands the chosen row's identifier back.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tests/dialogs/dialog_host.h"

namespace {

using test::DialogHost;
using test::ModalDriver;

std::vector<std::string> g_calls;

int32_t PlugSearch(intptr_t user, const char* key, MsgDlgPlugRowFn row) {
  if (!key) {
    g_calls.push_back("stop");
    return 1;
  }
  g_calls.push_back("search " + std::string(key) + " user " + std::to_string(user));
  for (const char* text : {"Stop list A", "Stop list B", "Stop list C"})
    if (row(-2, text, 100.0f, 200.0f) == 0) break;
  return 1;
}

TEST(PlugQuery, PlainRowsGetTheirIndexesAndEverySearchFollowsAStop) {
  struct Case {
    int down;
    int32_t chosen;
  } const cases[] = {{0, 0}, {1, 1}, {2, 2}};
  for (const Case& c : cases) {
    DialogHost host;
    g_calls.clear();
    MsgDlgHostContext* h = host.host();
    h->plugSearch = PlugSearch;
    h->plugUserValue = 77;
    h->plugAddRecent = -1;
    const int32_t result = host.DoModal(MSGDLG_PLUGIN_SEARCH, [&](ModalDriver& d) {
      host.Tick(d);
      d.Type(u"ab");
      host.Tick(d);
      d.Key(VK_RETURN);
      for (int i = 0; i < c.down; ++i) d.Key(VK_DOWN);
      d.Key(VK_RETURN);
    });
    EXPECT_EQ(result, kMsgDlgAccepted);
    EXPECT_EQ(h->plugChosenRow, c.chosen);
    ASSERT_GE(g_calls.size(), 4u);
    // Each search comes after a stop call.
    for (size_t i = 0; i < g_calls.size(); ++i)
      if (g_calls[i].rfind("search", 0) == 0) {
        ASSERT_GT(i, 0u);
        EXPECT_EQ(g_calls[i - 1], "stop") << i;
      }
    EXPECT_NE(std::find(g_calls.begin(), g_calls.end(), "search AB user 77"), g_calls.end());
  }
}

TEST(PlugQuery, WithoutASelectionTheChosenRowIsMinusOne) {
  DialogHost host;
  g_calls.clear();
  host.host()->plugSearch = [](intptr_t, const char* key, MsgDlgPlugRowFn) -> int32_t {
    g_calls.push_back(key ? "search" : "stop");
    return 1;
  };
  host.host()->plugChosenRow = 5;  // from an earlier run
  const int32_t result = host.DoModal(MSGDLG_PLUGIN_SEARCH, [&](ModalDriver& d) {
    host.Tick(d);
    d.Key(VK_RETURN);
    d.Key(VK_RETURN);
    d.Key(VK_ESCAPE);
  });
  EXPECT_EQ(result, kMsgDlgClosed);
  EXPECT_EQ(host.host()->plugChosenRow, -1);
}

}  // namespace
