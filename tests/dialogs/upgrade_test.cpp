/*
 * Runs PrepareUpgrade with a shell script standing in for the command interpreter, then checks the
 * page, the commands and the backup archive. SetUp makes C:\VT the current folder and puts an
 * earlier OLD-CFG.ZIP in it. A test sets InstallMode, '0' for a fresh installation or '1' for an
 * upgrade, and calls UseShell first if commands are to run. What the script saw is read back from
 * shell.log.
 */
#include "tests/dialogs/dialogs_fixture.h"

#include "dialogs/dialogs.h"

namespace dialogs_test {
namespace {

// COMSPEC is a small shell script that logs each call, with whether an
// OLD-CFG.ZIP was there when it ran.
class Upgrade : public Page {
protected:
    // Page::SetUp has to come first, since it wipes and rebuilds the folder that everything else
    // is written to.
    void SetUp() override {
        Page::SetUp();
        MakeDir("VT");
        ASSERT_TRUE(HostEnterFolder(Host("VT").c_str()));
        // A log line holds the current folder's name, "old" or "none", and the arguments. The log
        // lies beside the script, in the root of C:, although the script runs in VT.
        Write("shell.sh",
              "#!/bin/sh\n"
              "if [ -e OLD-CFG.ZIP ]; then zip=old; else zip=none; fi\n"
              "echo \"$(basename \"$PWD\") $zip $*\" >> \"$(dirname \"$0\")/shell.log\"\n");
        ASSERT_EQ(chmod(Host("shell.sh").c_str(), 0755), 0);
        Write("VT/OLD-CFG.ZIP", "from the last upgrade");
    }
    // COMSPEC gets a host path here, not a DOS one, so that the script itself can be started.
    void UseShell() { setenv("COMSPEC", Host("shell.sh").c_str(), 1); }
};

// The shell is in place, so a missing log shows that nothing was started, not that nothing could
// be.
TEST_F(Upgrade, AFreshInstallationOnlyDrawsThePage) {
    UseShell();
    InstallMode = '0';
    PrepareUpgrade();
    EXPECT_EQ(Read("shell.log"), "<missing>");
    EXPECT_EQ(Read("VT/OLD-CFG.ZIP"), "from the last upgrade");
    // The row fills all 80 columns: 1 + 4 + 32 + 42 + 1.
    EXPECT_EQ(Row(5), "\xb3    The software is being installed." + std::string(42, ' ') + "\xb3");
    EXPECT_EQ(Chars(12, 11, 21), "INSTALLATION PROGRESS");
    EXPECT_EQ(Row(0).substr(0, 26), "INSTALLATION: Please wait!");
}

TEST_F(Upgrade, AnUpgradeExportsAndBacksUpThroughTheShell) {
    UseShell();
    InstallMode = '1';
    PrepareUpgrade();
    // The export still sees the earlier archive and PKZIP does not, so it must be moved aside
    // between the two commands.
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
    EXPECT_EQ(Read("VT/OLD-CFG.ZIP"), "from the last upgrade");   // no new backup: the old one stays
    EXPECT_EQ(Chars(5, 5, 48), "The software is being upgraded to version 1.70. ");
    // The scale is as wide as the gauge, 57 cells from column 12, and stands in the row above it.
    EXPECT_EQ(Chars(14, 12, 57), "0%           25%           50%           75%         100%");
}

// The earlier archive is out of PKZIP's way while it runs; it comes back
// unless PKZIP made a whole new one: exit code 0 and an archive that ends in
// the end record of its central directory. A read-only one is left alone.
TEST_F(Upgrade, TheEarlierBackupStaysUnlessANewOneIsMade) {
    // Four signature bytes and 18 zeros make 22 bytes, the end record of an archive with no
    // entries.
    const std::string whole = std::string("PK\x05\x06", 4) + std::string(18, '\0');
    // Writes the same 22 bytes from the shell; printf takes the two control bytes in octal.
    const std::string makeWhole = "{ printf 'PK\\005\\006'; head -c 18 /dev/zero; } > OLD-CFG.ZIP";
    struct Case {
        const char* what;
        std::string pkzip;       // what the shell does for PKZIP
        const char* stale;       // an OLD-CFG.$$$ left by a run that stopped
        bool earlier;
        std::string after;
        bool readOnly;
    } cases[] = {
        {"no new archive", "", nullptr, true, "from the last upgrade", false},
        {"a new archive", makeWhole, nullptr, true, whole, false},
        {"a new archive, none before", makeWhole, nullptr, false, whole, false},
        {"a run stopped while PKZIP ran", "", "set aside before", false, "set aside before", false},
        {"a stale one beside an archive", "", "older", true, "from the last upgrade", false},
        {"PKZIP failed after a whole archive", makeWhole + "; exit 1", nullptr, true, "from the last upgrade", false},
        {"PKZIP left half an archive", "echo half > OLD-CFG.ZIP", nullptr, true, "from the last upgrade", false},
        {"half an archive, none before", "echo half > OLD-CFG.ZIP", nullptr, false, "<missing>", false},
        {"a read-only earlier backup", makeWhole, nullptr, true, "from the last upgrade", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The cases share one machine, so the archive left by the case before is removed first.
        if (Exists("VT/OLD-CFG.ZIP")) ASSERT_EQ(unlink(Host("VT/OLD-CFG.ZIP").c_str()), 0);
        if (c.earlier) Write("VT/OLD-CFG.ZIP", "from the last upgrade");
        if (c.readOnly) ASSERT_EQ(chmod(Host("VT/OLD-CFG.ZIP").c_str(), 0444), 0);
        if (c.stale) Write("VT/OLD-CFG.$$$", c.stale);
        // The arguments begin with /c, so $2 is the program's name. Only the PKZIP branch logs,
        // and only if it finds an archive; a missing log therefore means it never found one. "echo
        // half" ends with exit code 0, which leaves the lack of an end record as the only reason
        // to reject that archive.
        Write("shell.sh", std::string("#!/bin/sh\n"
                                      "case \"$2\" in PKZIP) [ -e OLD-CFG.ZIP ] && echo held >> ../shell.log; ") +
                              c.pkzip + ";; esac\n");
        ASSERT_EQ(chmod(Host("shell.sh").c_str(), 0755), 0);
        UseShell();
        InstallMode = '1';
        PrepareUpgrade();
        EXPECT_EQ(Read("shell.log"), "<missing>") << "PKZIP saw an earlier archive";
        EXPECT_EQ(Read("VT/OLD-CFG.ZIP"), c.after);
        // The set-aside name must be gone in every case, whether its contents were restored or
        // dropped.
        EXPECT_FALSE(Exists("VT/OLD-CFG.$$$"));
        if (c.readOnly) chmod(Host("VT/OLD-CFG.ZIP").c_str(), 0644);
    }
}

}  // namespace
}  // namespace dialogs_test
