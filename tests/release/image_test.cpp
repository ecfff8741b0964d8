#include "sandbox.h"

#include "release/image.h"

namespace {

using sandbox::Release;

class Image : public sandbox::Sandbox {};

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
    EXPECT_EQ(DirectoryTotal(), ReleaseSize);
    EXPECT_EQ(EntryOffset(1), HeadLength);
    EXPECT_EQ(EntrySize(1), 100);
    EXPECT_EQ(EntrySize(18), 117);
    EXPECT_EQ(EntryOffset(18), EntryOffset(17) + EntrySize(17));
    // The image bytes stay as read; they are the keys.
    for (uint8_t i = 1; i <= EntryCount; ++i)
        EXPECT_EQ(EntryKey(i), static_cast<uint8_t>(bytes[i * EntryKeyStride - 1]));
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
        {"wrong sizes and offsets, right total", WrongSizes, ReleaseValid},
        {"no such file", Missing, ReleaseUnopenable},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        HostReset();
        HostMapDrive('C', root.c_str());
        ASSERT_TRUE(HostEnterFolder(root.c_str()));
        system(("chmod -R u+w '" + root + "'; rm -rf '" + root + "'/*").c_str());
        Release r = Small();
        if (c.spoil == PlusOne) r.totalDelta = 1;
        if (c.spoil == MinusOne) r.totalDelta = -1;
        if (c.spoil == WrongSizes) r.sizeOverride[4] = 99999, r.sizeOverride[17] = -3;
        std::string bytes = r.Bytes();
        if (c.spoil == Short) bytes.resize(HeadLength - 1);
        if (c.spoil == WrongNames)   // the name slots, scrambled or not, are never checked
            for (int p = DirectoryOffset + DirNamesField; p < DirectoryOffset + DirSizesField; ++p) bytes[p] ^= 0x55;
        PlaceRelease(bytes);
        if (c.spoil == AsReadOnly) ReadOnly("REL/VE170DO.EXE");
        if (c.spoil == AsHidden) Attributes("C:\\REL\\VE170DO.EXE", AttrHidden);
        if (c.spoil == AsSystem) Attributes("C:\\REL\\VE170DO.EXE", AttrSystem);
        if (c.spoil == Missing) HostSetProgramPath(Host("REL/NOTHERE.EXE").c_str());
        EXPECT_EQ(LoadReleaseImage(), c.outcome);
        if (ReleaseHandle >= 0) DosClose(ReleaseHandle);
    }
}

TEST_F(Image, AnyNameWillDo) {
    PlaceRelease(Small().Bytes(), "SETUP.EXE");
    EXPECT_EQ(LoadReleaseImage(), ReleaseValid);
}

}  // namespace
