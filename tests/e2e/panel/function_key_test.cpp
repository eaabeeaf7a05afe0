// A function key sends several bytes, and on the Linux console F1 is
// ESC [ [ A, whose second '[' also ends an ordinary escape sequence: the
// press must answer one prompt, not two.
#include "panel_rig.h"
#include "process_state.h"

#include <gtest/gtest.h>

using namespace panel_e2e;
using test_support::awaitKeyboardRead;

TEST(FunctionKey, LinuxConsoleF1AnswersOnePrompt) {
    PanelRig rig;
    rig.makeImage("KALDOR640", kWithExtensionSize, "kaldor640.bim");
    rig.startPanel({});
    ConsoleProcess& updater = rig.startUpdate("KALDOR640", "kaldor640.bim");
    rig.expect(resetPrompt("KALDOR640"), 30s);
    updater.sendKeys("\x1b[[A");
    rig.expect(kUsbLinkPrompt);
    ASSERT_TRUE(awaitKeyboardRead(updater.pid(), Deadline(10s))) << "the run went on past the USB link prompt";
    EXPECT_EQ(updater.unread(), "") << "the rest of the key answered the USB link prompt";
}
