// The speech-recognition library bound at start (after the configuration)
// and let go at shutdown: the binding's functions, the recogniser opened
// once, the sample buffer, the holder handed to the panel and cleared
// again; without the library the holder stays empty, and the panel and
// the dialogs hold its address all the same.
#include <gtest/gtest.h>

#include "dialogs/msgdlg_api.h"
#include "panel/oprt_api.h"
#include "shell/context/nav_core.h"
#include "shell/links/dialog_link.h"
#include "shell/links/esr_link.h"
#include "tests/shell/shell_fixtures.h"
#include "tests/shell/static_shell.h"

namespace {

using namespace shelltest;

class EsrLink : public testing::Test {
 protected:
  void SetUp() override { Platform_UseQuietClock(1); }
  void TearDown() override { Platform_UseRealClock(); }
};

TEST_F(EsrLink, TheRecogniserIsBoundAtStartHandedToThePanelAndLetGoAtShutdown) {
  Device d({kCore, kPanel, "MyRoavelESR"});
  d.WriteConfig({});
  d.LinkMap(DemoCityPackage());
  {
    StaticShell s;
    ASSERT_GE(s.readyMs, 0);
    SpeechRecognizer* r = *Esr_Holder();
    if (!r) GTEST_SKIP() << "MyRoavelESR is not built (libpocketsphinx-dev missing)";
    EXPECT_NE(r->module, nullptr);
    for (const void* f : {reinterpret_cast<const void*>(r->open), reinterpret_cast<const void*>(r->startPcm),
                          reinterpret_cast<const void*>(r->close), reinterpret_cast<const void*>(r->initCmd),
                          reinterpret_cast<const void*>(r->exec), reinterpret_cast<const void*>(r->freeCmd),
                          reinterpret_cast<const void*>(r->setResPath)})
      EXPECT_NE(f, nullptr);
    EXPECT_NE(r->samples, nullptr);
    EXPECT_EQ(r->dialogWords[0], 0);
    EXPECT_EQ(s.c->panel->shared->speechRecognizer, Esr_Holder());
    // The recogniser is opened once: a second open hands the same object.
    if (r->recogniser) { EXPECT_EQ(r->open(), r->recogniser); }
  }
  EXPECT_EQ(*Esr_Holder(), nullptr) << "let go at shutdown";
}

TEST_F(EsrLink, WithoutTheLibraryThePanelAndTheDialogsHoldTheEmptyHolder) {
  Device d({kCore, kPanel, kDialogs});
  d.WriteConfig({});
  d.LinkMap(DemoCityPackage());
  StaticShell s;
  ASSERT_GE(s.readyMs, 0);
  EXPECT_EQ(*Esr_Holder(), nullptr);
  ASSERT_NE(s.c->panel, nullptr);
  EXPECT_EQ(s.c->panel->shared->speechRecognizer, Esr_Holder());
  MsgDlgHostContext* host = Dialog_Host(s.c);
  ASSERT_NE(host, nullptr);
  EXPECT_EQ(host->speechRecognizer, Esr_Holder());
}

}  // namespace
