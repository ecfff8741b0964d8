// The integrity test's pages: the test under way, the warning when it fails.
#include "tests/release/sandbox.h"
#include "tests/release/stamped.h"

#include "dialogs/dialogs.h"
#include "driver/state.h"
#include "screen/cells.h"

namespace {

using stamped::Archive;

// Runs the integrity test on an archive written to C:\ARC, which SetUp makes the release
// directory.
class IntegrityPage : public sandbox::Sandbox {
protected:
    void SetUp() override {
        Sandbox::SetUp();
        MakeDir("ARC");
        ReleaseDir = TextOf("C:\\ARC");
    }
    // The size is passed separately and is not taken from the archive, so the caller must keep the
    // two in step.
    void Run(const std::string& archive, long size) {
        Write("ARC/VE170DO.ZIP", archive);
        RunIntegrityTest(TextOf("VE170DO.ZIP"), static_cast<int32_t>(size));
    }
    static bool ScreenBlank() {
        for (int16_t r = 0; r < 25; ++r)
            if (!Row(r).empty()) return false;
        return true;
    }
    static bool CursorVisible() {
        uint8_t row, column;
        bool visible;
        HostCursor(row, column, visible);
        return visible;
    }
};

TEST_F(IntegrityPage, PassReturnsToAClearScreen) {
    // Shown first, so that a hidden cursor afterwards is the page's own doing.
    ShowCursor();
    Run(Archive(30000, 29000), 30000);
    EXPECT_TRUE(ScreenBlank());
    EXPECT_FALSE(CursorVisible());
}

TEST_F(IntegrityPage, WarningPageWaitsForEscOrF10) {
    std::string bad = Archive(30000, 29000);
    // Flips one bit and keeps the length at 30000, so the contents alone make the test fail.
    bad[100] ^= 0x40;
    // The sizeof less 1 below leaves out the closing zero byte, which would otherwise be sent as a
    // key.
    const char f10[] = "x\x1b[21~";   // another key first: ignored
    HostSetKeys(f10, sizeof f10 - 1);
    Run(bad, 30000);
    EXPECT_TRUE(ScreenBlank());
    EXPECT_FALSE(CursorVisible());

    const char esc[] = "x\x1b";
    HostSetKeys(esc, sizeof esc - 1);
    // Esc ends the program with exit code 0, so this call needs RunToExit; after F10 above, Run
    // simply returns.
    EXPECT_EQ(sandbox::RunToExit([&] { Run(bad, 30000); }), 0);
    EXPECT_EQ(Row(0), "Vantrell installation cancelled.");
    EXPECT_TRUE(CursorVisible());
}

}  // namespace
