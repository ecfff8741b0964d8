#include "tests/dialogs/dialogs_fixture.h"

#include <vector>

#include "dialogs/dialogs.h"
#include "screen/keys.h"

// This program links its own RunIntegrityTest in place of the library's, so
// that a page's call, and the screen at that moment, can be looked at.
struct IntegrityCall {
    std::string name, releaseDir, messageLine;
    int32_t size;
};
static std::vector<IntegrityCall> integrityCalls;

void RunIntegrityTest(const Text& archiveName, int32_t archiveSize) {
    integrityCalls.push_back({dialogs_test::S(archiveName), dialogs_test::S(ReleaseDir),
                              dialogs_test::Chars(21, 5, 72), archiveSize});
}

namespace dialogs_test {
namespace {

const std::string Blank72(72, ' ');

class Terms : public Page {
protected:
    void SetUp() override {
        Page::SetUp();
        integrityCalls.clear();
    }
};

TEST_F(Terms, AgreeInAnyCaseWithAnyEndingKeyGoesOn) {
    struct Case {
        std::string keys;
    } cases[] = {{"agree\r"}, {"Agree" + std::string(F10)}, {"AGREE" + std::string(Up)},
                 {"aGrEe" + std::string(F1)}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.keys);
        StartMachine(0x20);
        Keys(c.keys + "z");
        EXPECT_EQ(RunToExit([] { AgreeToTerms(); }), -1);
        EXPECT_EQ(ReadKey(), 'z');   // nothing after the accepting key was used
        EXPECT_EQ(Chars(21, 62, 5), c.keys.substr(0, 5));
    }
}

TEST_F(Terms, EscCancelsEvenWhenTheFieldReadsAgree) {
    Keys("AGREE" + std::string(Esc));
    EXPECT_EQ(RunToExit([] { AgreeToTerms(); }), 0);
    EXPECT_EQ(Row(0), "Vantrell installation cancelled.");
}

TEST_F(Terms, AWrongWordIsEditedAgainFromWhatTheFieldShows) {
    // Each pass starts at the first cell, on the text the last pass left.
    const std::string right3 = std::string(Right) + Right + Right;
    for (const std::string ending : {std::string("\r"), std::string(F10), std::string(PgDn)}) {
        SCOPED_TRACE(ending);
        StartMachine(0x20);
        Keys("agrxe" + ending + right3 + "e\r" + "z");
        EXPECT_EQ(RunToExit([] { AgreeToTerms(); }), -1);
        EXPECT_EQ(Chars(21, 62, 5), "agree");
        EXPECT_EQ(ReadKey(), 'z');
    }
}

TEST_F(Terms, PageTextsAndTypeahead) {
    Keys("agree\r");
    TypeAhead("AGREE\r");   // typed before the page: never reaches the field
    EXPECT_EQ(RunToExit([] { AgreeToTerms(); }), -1);
    EXPECT_EQ(Chars(21, 62, 5), "agree");
    EXPECT_EQ(Chars(2, 1, 26), "SOFTWARE LICENSE AGREEMENT");
    EXPECT_EQ(Row(0).substr(0, 21), "AGREEMENT: ESC-Cancel");
    EXPECT_EQ(Row(5).substr(0, 25), "\xb3 TERMS and CONDITIONS:  ");
    EXPECT_EQ(Chars(13, 25, 50), "\"bugs\" yet undetected that could (in theory) cause");
    EXPECT_EQ(Chars(16, 25, 48), "gladly work with you to resolve any real \"bugs.\"");
    EXPECT_EQ(Chars(21, 2, 59), "Type \"AGREE\" if you understand and accept ALL these terms: ");
    EXPECT_TRUE(AllAttr(21, 8, 5, 14));    // the word in the prompt is highlighted
    EXPECT_TRUE(AllAttr(21, 62, 5, 14));   // the field at rest
    // Every line of the terms stays inside the frame.
    for (int row = 5; row <= 19; ++row) EXPECT_EQ(Chars(row, 78, 2), " \xb3") << row;
}

class Location : public Terms {};

TEST_F(Location, RootOfADriveSearchesThatRoot) {
    Write("VE170DO.ZIP", std::string(1234, 'z'));   // C:\VE170DO.ZIP, not in C:\START
    ReleaseDir = TextOf("");
    Keys("c:\\" + std::string(F10));
    EXPECT_EQ(RunToExit([] { LocateRelease(); }), -1);
    ASSERT_EQ(integrityCalls.size(), 1u);
    EXPECT_EQ(integrityCalls[0].name, "VE170DO.ZIP");
    EXPECT_EQ(integrityCalls[0].size, 1234);
    EXPECT_EQ(integrityCalls[0].releaseDir, "C:\\");
    EXPECT_EQ(S(ReleaseDir), "C:\\");
    EXPECT_EQ(Row(17), "");   // the page is cleared on the way out
}

TEST_F(Location, AnEmptyFieldSearchesTheRootOfTheCurrentDrive) {
    Write("VE170DO.ZIP", "zip");
    Write("START/VE170DO.ZIP", "in the start folder");
    ReleaseDir = TextOf("");
    Keys(F10);
    EXPECT_EQ(RunToExit([] { LocateRelease(); }), -1);
    ASSERT_EQ(integrityCalls.size(), 1u);
    EXPECT_EQ(integrityCalls[0].size, 3);
    EXPECT_EQ(integrityCalls[0].releaseDir, "");
}

TEST_F(Location, NotFoundKeepsThePageAndFoundClearsTheMessage) {
    MakeDir("DOWNLOAD");
    Write("DOWNLOAD/VE170DO.ZIP", "zip");
    // The field first names a folder without the archive, then the right one.
    ReleaseDir = TextOf("c:\\nowhere\\");
    Keys(std::string(F10) + Home + "C:\\DOWNLOAD" + F10);
    EXPECT_EQ(RunToExit([] { LocateRelease(); }), -1);
    ASSERT_EQ(integrityCalls.size(), 1u);
    EXPECT_EQ(integrityCalls[0].releaseDir, "C:\\DOWNLOAD");
    EXPECT_EQ(integrityCalls[0].messageLine, Blank72);
}

TEST_F(Location, KeysTypedAheadReachTheField) {
    Write("VE170DO.ZIP", "zip");
    ReleaseDir = TextOf("");
    Keys(F10);
    TypeAhead("c:\\");
    EXPECT_EQ(RunToExit([] { LocateRelease(); }), -1);
    ASSERT_EQ(integrityCalls.size(), 1u);
    EXPECT_EQ(integrityCalls[0].releaseDir, "C:\\");
}

TEST_F(Location, EscSkipsTheTestWhetherOrNotTheArchiveIsThere) {
    for (bool present : {true, false}) {
        SCOPED_TRACE(present);
        StartMachine(0x20);
        if (present) Write("START/VE170DO.ZIP", "zip");
        Keys(std::string("c:\\start\\") + Esc);
        EXPECT_EQ(RunToExit([] { LocateRelease(); }), -1);
        EXPECT_TRUE(integrityCalls.empty());
        EXPECT_EQ(S(ReleaseDir), "C:\\START");
    }
}

// The keys run out while the page still waits: the host ends the run there
// (200) and the page can be read as it stands.
TEST_F(Location, TheNotFoundMessageStaysAndIsCutAt72) {
    const std::string longDir = "C:\\" + std::string(53, 'D');   // all 56 cells
    struct Case {
        std::string field, shown, message;
    } cases[] = {
        {"c:\\download\\", "C:\\DOWNLOAD", "ERROR: \"C:\\DOWNLOAD\\VE170DO.ZIP\" not found!"},
        {longDir, longDir, ("ERROR: \"" + longDir + "\\VE170DO.ZIP\" not found!").substr(0, 72)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.field);
        StartMachine(0x20);
        ReleaseDir = T(c.field);
        Keys(F10);
        EXPECT_EQ(RunToExit([] { LocateRelease(); }), 200);
        EXPECT_TRUE(integrityCalls.empty());
        EXPECT_EQ(S(ReleaseDir), c.shown);
        EXPECT_EQ(Chars(17, 12, 56), c.shown + std::string(56 - c.shown.size(), ' '));
        EXPECT_EQ(Chars(21, 5, 72), c.message + std::string(72 - c.message.size(), ' '));
        EXPECT_TRUE(AllAttr(21, 5, 72, 14));
        EXPECT_EQ(Chars(21, 77, 1), " ");
    }
}

}  // namespace
}  // namespace dialogs_test
