/*
 * Checks which release files LoadReleaseImage accepts and what a load leaves behind: the directory
 * in the clear, the image bytes that serve as keys, and an open handle. Small builds a well-formed
 * release, and the tests then spoil its bytes, its attributes or its directory. PlaceRelease comes
 * before every load, since it writes the file and also points the program path at it. The tests
 * that load in a loop close ReleaseHandle after each case.
 */
#include "sandbox.h"

#include "release/image.h"

namespace {

using sandbox::Chain;
using sandbox::Directory;
using sandbox::Edited;
using sandbox::Release;

class Image : public sandbox::Sandbox {};

// Entry n holds 99 + n bytes, from 100 for entry 1 to 117 for entry 18, so a size read from the
// wrong slot is noticed.
Release Small() {
    Release r;
    for (int i = 0; i < EntryCount; ++i) r.payload[i] = sandbox::Noise(100 + i, 40 + i);
    return r;
}

TEST_F(Image, ValidLoadUnscramblesTheDirectory) {
    const std::string bytes = Small().Bytes();
    PlaceRelease(bytes);
    ASSERT_EQ(LoadReleaseImage(), ReleaseValid);
    EXPECT_EQ(ReleaseSize, static_cast<int32_t>(bytes.size()));
    // The directory's total covers the whole file, head included, and not just the entries.
    EXPECT_EQ(DirectoryTotal(), ReleaseSize);
    EXPECT_EQ(EntryOffset(1), HeadLength);
    EXPECT_EQ(EntrySize(1), 100);
    EXPECT_EQ(EntrySize(18), 117);
    EXPECT_EQ(EntryOffset(18), EntryOffset(17) + EntrySize(17));
    // The image bytes stay as read; they are the keys.
    for (uint8_t i = 1; i <= EntryCount; ++i)
        EXPECT_EQ(EntryKey(i), static_cast<uint8_t>(bytes[i * EntryKeyStride - 1]));
    // Each directory byte is stored XORed with the file byte DirectoryKeyDistance before it, so
    // the same XOR on the raw file gives the value expected in memory.
    for (int p = DirectoryOffset; p < HeadLength; ++p)
        ASSERT_EQ(HeadPeek(p), static_cast<uint8_t>(bytes[p] ^ bytes[p - DirectoryKeyDistance])) << p;
    EXPECT_GE(ReleaseHandle, 0);
}

TEST_F(Image, Outcomes) {
    enum Spoil { Intact, Short, PlusOne, MinusOne, AsReadOnly, AsHidden, AsSystem, WrongNames, WrongSizes, Missing };
    struct Case {
        const char* what;
        Spoil spoil;
        ReleaseOutcome outcome;
    } cases[] = {
        {"intact", Intact, ReleaseValid},
        {"shorter than the head", Short, ReleaseEmpty},
        {"total one above the length", PlusOne, ReleaseInvalid},
        {"total one below the length", MinusOne, ReleaseInvalid},
        {"read-only", AsReadOnly, ReleaseUnopenable},
        {"hidden", AsHidden, ReleaseInvalid},
        {"system", AsSystem, ReleaseInvalid},
        {"wrong names, right total", WrongNames, ReleaseValid},
        {"wrong sizes, right total", WrongSizes, ReleaseInvalid},
        {"no such file", Missing, ReleaseUnopenable},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Every case starts on an emptied drive C:, so a file left read-only or hidden by the case
        // before has no effect. The drive and the current folder are set again after HostReset.
        HostReset();
        HostMapDrive('C', root.c_str());
        ASSERT_TRUE(HostEnterFolder(root.c_str()));
        system(("chmod -R u+w '" + root + "'; rm -rf '" + root + "'/*").c_str());
        Release r = Small();
        // totalDelta changes only the total field; the sizes, offsets and file length stay right.
        if (c.spoil == PlusOne) r.totalDelta = 1;
        if (c.spoil == MinusOne) r.totalDelta = -1;
        // The overrides alter the directory's sizes but not the data. The total and the offsets
        // still follow the real payloads, so only a check of the sizes against the offsets can
        // refuse this file.
        if (c.spoil == WrongSizes) r.sizeOverride[4] = 99999, r.sizeOverride[17] = -3;
        std::string bytes = r.Bytes();
        // One byte less than a full head is reported as ReleaseEmpty, not as ReleaseInvalid.
        if (c.spoil == Short) bytes.resize(HeadLength - 1);
        if (c.spoil == WrongNames)   // the name slots, scrambled or not, are never checked
            for (int p = DirectoryOffset + DirNamesField; p < DirectoryOffset + DirSizesField; ++p) bytes[p] ^= 0x55;
        PlaceRelease(bytes);
        if (c.spoil == AsReadOnly) ReadOnly("REL/VE170DO.EXE");
        if (c.spoil == AsHidden) Attributes("C:\\REL\\VE170DO.EXE", AttrHidden);
        if (c.spoil == AsSystem) Attributes("C:\\REL\\VE170DO.EXE", AttrSystem);
        // The good file is still in place; only the program path names one that does not exist.
        if (c.spoil == Missing) HostSetProgramPath(Host("REL/NOTHERE.EXE").c_str());
        EXPECT_EQ(LoadReleaseImage(), c.outcome);
        // The handle is tested rather than the outcome, so a file left open is closed whichever
        // result came back.
        if (ReleaseHandle >= 0) DosClose(ReleaseHandle);
    }
}

// Only a directory that lays the entries out back to back, from the end of
// the head to the end of the file, is valid; the total alone is not enough.
TEST_F(Image, TheLayoutIsChecked) {
    struct Case {
        const char* what;
        void (*edit)(Directory&);
        ReleaseOutcome outcome;
    } cases[] = {
        {"as packed", [](Directory&) {}, ReleaseValid},
        {"a size one more", [](Directory& d) { d.size[6] += 1; }, ReleaseInvalid},
        {"a size one less", [](Directory& d) { d.size[6] -= 1; }, ReleaseInvalid},
        {"an offset one more", [](Directory& d) { d.offset[9] += 1; }, ReleaseInvalid},
        {"an offset one less", [](Directory& d) { d.offset[9] -= 1; }, ReleaseInvalid},
        {"entry 1 not at the head's end", [](Directory& d) { d.offset[0] += 1; }, ReleaseInvalid},
        {"the last size one more", [](Directory& d) { d.size[17] += 1; }, ReleaseInvalid},
        {"two sizes traded, offsets chained",
         [](Directory& d) { std::swap(d.size[1], d.size[2]); Chain(d); }, ReleaseValid},
        {"all offsets 0", [](Directory& d) { for (int32_t& o : d.offset) o = 0; }, ReleaseInvalid},
        {"a negative size, offsets chained", [](Directory& d) {
             d.size[4] = -3;
             d.size[5] += 3;
             Chain(d);
         }, ReleaseInvalid},
        {"sizes past the total", [](Directory& d) { d.size[17] += 1000; }, ReleaseInvalid},
        {"sizes wrapping round to the total", [](Directory& d) {
             d.size[0] = INT32_MAX;
             d.size[1] = INT32_MAX;
             d.size[2] += 2;   // 2 * (2^31 - 1) + 2 = 2^32
             Chain(d);
         }, ReleaseInvalid},
        {"every size the largest", [](Directory& d) {
             // Entry 2 would start at HeadLength + 2^31 - 1, which no longer fits a signed 32-bit
             // offset and comes out negative.
             for (int32_t& z : d.size) z = INT32_MAX;
             Chain(d);
         }, ReleaseInvalid},
    };
    const std::string packed = Small().Bytes();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Edited unscrambles the directory, applies the change and scrambles it again. The length
        // stays the same and each case starts from the same packed bytes.
        PlaceRelease(Edited(packed, c.edit));
        EXPECT_EQ(LoadReleaseImage(), c.outcome);
        if (ReleaseHandle >= 0) DosClose(ReleaseHandle);
    }
}

TEST_F(Image, AnyNameWillDo) {
    // PlaceRelease points the program path at the new name, so the load has to follow that path
    // and not a fixed file name.
    PlaceRelease(Small().Bytes(), "SETUP.EXE");
    EXPECT_EQ(LoadReleaseImage(), ReleaseValid);
}

}  // namespace
