#include "tests/dialogs/dialogs_fixture.h"

#include "dialogs/dialogs.h"

namespace dialogs_test {
namespace {

// COMSPEC is a small shell script that logs each call, with whether an
// OLD-CFG.ZIP was there when it ran.
class Upgrade : public Page {
protected:
    void SetUp() override {
        Page::SetUp();
        MakeDir("VT");
        ASSERT_TRUE(HostEnterFolder(Host("VT").c_str()));
        Write("shell.sh",
              "#!/bin/sh\n"
              "if [ -e OLD-CFG.ZIP ]; then zip=old; else zip=none; fi\n"
              "echo \"$(basename \"$PWD\") $zip $*\" >> \"$(dirname \"$0\")/shell.log\"\n");
        ASSERT_EQ(chmod(Host("shell.sh").c_str(), 0755), 0);
        Write("VT/OLD-CFG.ZIP", "from the last upgrade");
    }
    void UseShell() { setenv("COMSPEC", Host("shell.sh").c_str(), 1); }
};

TEST_F(Upgrade, AFreshInstallationOnlyDrawsThePage) {
    UseShell();
    InstallMode = '0';
    PrepareUpgrade();
    EXPECT_EQ(Read("shell.log"), "<missing>");
    EXPECT_EQ(Read("VT/OLD-CFG.ZIP"), "from the last upgrade");
    EXPECT_EQ(Row(5), "\xb3    The software is being installed." + std::string(42, ' ') + "\xb3");
    EXPECT_EQ(Chars(12, 11, 21), "INSTALLATION PROGRESS");
    EXPECT_EQ(Row(0).substr(0, 26), "INSTALLATION: Please wait!");
}

TEST_F(Upgrade, AnUpgradeExportsAndBacksUpThroughTheShell) {
    UseShell();
    InstallMode = '1';
    PrepareUpgrade();
    EXPECT_EQ(Read("shell.log"),
              "VT old /c VT EXPORT VANTREL.AUT >NUL\n"
              "VT none /c PKZIP OLD-CFG.ZIP *.AUT *.DSI >NUL\n");
    EXPECT_EQ(Chars(5, 5, 48), "The software is being upgraded to version 1.70. ");
    EXPECT_EQ(Chars(12, 11, 21), "INSTALLATION PROGRESS");
    uint8_t row, column;
    bool visible;
    HostCursor(row, column, visible);
    EXPECT_FALSE(visible);
}

TEST_F(Upgrade, WithoutComspecNothingRunsAndThePageStillEnds) {
    InstallMode = '1';
    PrepareUpgrade();
    EXPECT_EQ(Read("shell.log"), "<missing>");
    EXPECT_FALSE(Exists("VT/OLD-CFG.ZIP"));   // deleted before the shell is looked for
    EXPECT_EQ(Chars(5, 5, 48), "The software is being upgraded to version 1.70. ");
    EXPECT_EQ(Chars(14, 12, 57), "0%           25%           50%           75%         100%");
}

}  // namespace
}  // namespace dialogs_test
