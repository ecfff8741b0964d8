/*
 * Checks that ProbeBootConfig finds an X00 driver line in the CONFIG.SYS that COMSPEC leads to,
 * and that BootConfigHasFossil reports it. A case writes its files and sets COMSPEC on a fresh
 * machine, probes, and then compares the answer. The probe must also leave the screen and the file
 * as they were.
 */
#include "tests/dialogs/dialogs_fixture.h"

#include "dialogs/dialogs.h"

namespace dialogs_test {
namespace {

// The empty class gives these tests their own suite name, which StartMachine uses in the folder
// name.
class BootProbe : public Page {};

TEST_F(BootProbe, FindsTheFossilDriverLine) {
    // "DEVICE=" and 250 letters make 257 characters, so X00 starts beyond the cut and must not be
    // found.
    const std::string longLine = "DEVICE=" + std::string(250, 'A') + "X00.EXE";   // X00 past 255
    struct Case {
        const char* what;
        const char* comspec;   // nullptr: not set
        std::string rootConfig, startConfig;   // C:\CONFIG.SYS and C:\START\CONFIG.SYS
        bool expected;
    } cases[] = {
        {"plain", "C:\\COMMAND.COM", "DEVICE=C:\\X00\\X00.EXE\r\n", "", true},
        {"blanks and lower case", "C:\\COMMAND.COM", "files=30\r\n  device = x00.exe  B,0\r\n", "", true},
        {"tab in the line", "C:\\COMMAND.COM", "DEVICE=\tC:\\DRV\\X00.SYS\r\n", "", true},
        {"X00 only in a folder name", "C:\\COMMAND.COM", "DEVICE=C:\\X00\\FOSSIL.SYS\r\n", "", true},
        {"DEVICEHIGH", "C:\\COMMAND.COM", "DEVICEHIGH=C:\\X00.EXE\r\n", "", false},
        {"remark", "C:\\COMMAND.COM", "REM DEVICE=X00.EXE\r\n", "", false},
        {"another driver", "C:\\COMMAND.COM", "DEVICE=C:\\DOS\\ANSI.SYS\r\n", "", false},
        {"earlier line counts", "C:\\COMMAND.COM", "DEVICE=X00.SYS\r\nDEVICE=ANSI.SYS\r\n", "", true},
        {"cut at 255", "C:\\COMMAND.COM", longLine + "\r\n", "", false},
        {"blanks in COMSPEC", " c: \\command.com", "DEVICE=X00.EXE\r\n", "", true},
        {"COMSPEC without drive", "COMMAND.COM", "DEVICE=X00.EXE\r\n", "DEVICE=X00.EXE\r\n", false},
        {"no COMSPEC", nullptr, "", "DEVICE=X00.EXE\r\n", true},
        {"no CONFIG.SYS", "C:\\COMMAND.COM", "", "DEVICE=X00.EXE\r\n", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        StartMachine(0x20);
        // Has to follow StartMachine, which unsets COMSPEC; a null entry therefore leaves it
        // unset.
        if (c.comspec) setenv("COMSPEC", c.comspec, 1);
        // An empty string means no file at all, not an empty file.
        if (!c.rootConfig.empty()) Write("CONFIG.SYS", c.rootConfig);
        if (!c.startConfig.empty()) Write("START/CONFIG.SYS", c.startConfig);
        // A copy of 80 x 25 cells at two bytes each; Screen() itself points at the live memory.
        std::string screen(reinterpret_cast<const char*>(Screen()), 4000);
        ProbeBootConfig();
        EXPECT_EQ(BootConfigHasFossil(), c.expected);
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(Screen()), 4000), screen);
        if (!c.rootConfig.empty()) EXPECT_EQ(Read("CONFIG.SYS"), c.rootConfig);
    }
}

// The table's case without a drive expects false because no COMCONFIG.SYS exists there; here one
// does.
TEST_F(BootProbe, ANameFromAShellWithoutDriveIsTriedAsItIs) {
    // "COM" + "CONFIG.SYS" in the current folder.
    setenv("COMSPEC", "command.com", 1);
    Write("START/COMCONFIG.SYS", "DEVICE=X00.EXE\r\n");
    ProbeBootConfig();
    EXPECT_TRUE(BootConfigHasFossil());
}

}  // namespace
}  // namespace dialogs_test
