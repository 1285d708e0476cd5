// The plug-in search list: the plug-in's search function gets every typed
// key after a stop call, plain rows (-2) get their indexes as identifiers,
// and OK hands the chosen row's identifier back.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/platform.h"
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

const char* g_rowText = "";

// The pixels of the list's first row (the test skin's row rectangle).
std::vector<uint16_t> FirstRow() {
  LONG stride = 0;
  const uint16_t* screen = Platform_ScreenPixels(&stride);
  std::vector<uint16_t> row;
  for (int y = 95; y < 159; ++y)
    for (int x = 20; x < 540; ++x) row.push_back(screen[y * (stride / 2) + x]);
  return row;
}

// A selected row too long for its cell scrolls: every repaint of the
// dialog's timer shows it further on; a row that fits stands still.
TEST(PlugQuery, TheSelectedRowTooLongForItsCellScrollsAtEveryRepaint) {
  struct Case {
    const char* what;
    const char* text;
    bool moves;
  } const cases[] = {{"a long row", "A stop list whose name is far too long for the row of this list", true},
                     {"a short row", "Stops", false}};
  for (const Case& c : cases) {
    DialogHost host;
    g_rowText = c.text;
    host.host()->plugSearch = [](intptr_t, const char* key, MsgDlgPlugRowFn row) -> int32_t {
      if (key) row(-2, g_rowText, 100.0f, 200.0f);
      return 1;
    };
    host.host()->plugAddRecent = -1;
    std::vector<uint16_t> first, second;
    host.DoModal(MSGDLG_PLUGIN_SEARCH, [&](ModalDriver& d) {
      host.Tick(d);
      d.Key(VK_RETURN);  // to the list, its first row chosen
      host.Tick(d);
      first = FirstRow();
      host.Tick(d);
      second = FirstRow();
      d.Key(VK_ESCAPE);
    });
    ASSERT_FALSE(first.empty()) << c.what;
    EXPECT_EQ(first != second, c.moves) << c.what;
  }
}

}  // namespace
