/*
 * Runs the whole installer up to the point where it refuses to start and checks the message and
 * exit code 200. RunToExit comes back to the test when the program ends, so the files and globals
 * of the run can be examined afterwards. The refusals also fix the order of the start-up steps.
 */
#include "tests/release/sandbox.h"

#include "driver/run.h"
#include "driver/state.h"

namespace {

class Run : public sandbox::Sandbox {};

// The start-up refusals, each one console line under whatever the screen held.
TEST_F(Run, StartUpRefusals) {
    sandbox::Release release;
    for (int i = 0; i < EntryCount; ++i) release.payload[i] = "p";
    const std::string good = release.Bytes();
    struct Case {
        const char* what;
        uint8_t params;
        std::string file;   // empty: no release file at all
        long long free;
        const char* line;
    } cases[] = {
        {"a parameter, before the release is looked at", 1, "", 1 << 30, "No parameters are applicable"},
        {"no release file", 0, "", 1 << 30, "Unable to open release file"},
        {"release shorter than its head", 0, good.substr(0, 1000), 1 << 30, "Release file empty"},
        {"release one byte longer", 0, good + "!", 1 << 30, "Release file invalid"},
        {"no room", 0, good, 32768, "Insufficient disk space, an additional 77k is required."},
    };
    // The fixture sets up the machine once, so each case rebuilds it and removes the release of
    // the case before.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        HostReset();
        HostMapDrive('C', root.c_str());
        ASSERT_TRUE(HostEnterFolder(root.c_str()));
        unlink(Host("REL/VE170DO.EXE").c_str());
        if (!c.file.empty()) PlaceRelease(c.file);
        else HostSetProgramPath(Host("REL/VE170DO.EXE").c_str());
        HostSetParamCount(c.params);
        HostSetFreeSpace(c.free);
        EXPECT_EQ(sandbox::RunToExit([] { RunInstaller(); }), 200);
        bool shown = false;
        // The row depends on what the screen held, so the line may stand on any of the 25, but it
        // must fill its row alone.
        for (int16_t r = 0; r < 25; ++r) shown = shown || Row(r) == c.line;
        EXPECT_TRUE(shown) << c.line;
        // A refused start must not leave a state file behind.
        EXPECT_FALSE(Exists("VANTREL.INS"));
    }
}

TEST_F(Run, StateFileIsReadBeforeTheRefusal) {
    Write("VANTREL.INS", "D:\\REL\r\nC:\\VT\r\n");
    HostSetParamCount(1);
    EXPECT_EQ(sandbox::RunToExit([] { RunInstaller(); }), 200);
    // The globals hold the file's two lines although the parameter was refused, so loading came
    // first.
    EXPECT_TRUE(TextIsZ(ReleaseDir, "D:\\REL"));
    EXPECT_TRUE(TextIsZ(InstallDir, "C:\\VT"));
    EXPECT_EQ(Read("VANTREL.INS"), "D:\\REL\r\nC:\\VT\r\n");
}

}  // namespace
