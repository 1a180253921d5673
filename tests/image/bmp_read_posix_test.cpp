// What only the POSIX layer shows of ReadBmpFile: the depth test on displays of every depth,
// and every way out when memory, locks, file calls or GDI objects fail, with nothing leaked.
#include "bmp_files.h"

#include "test_display.h"
#include "test_gdi.h"
#include "test_kernel.h"

namespace
{

using namespace bmptest;

// Only the opening of the refusal is matched here: the test looks it up with Find and wants
// position 0, so text after it may differ without failing this file.
constexpr LPCTSTR szDepthStart = _T("The BMP was compressed in a 256 color system,");

// A snapshot of what is allocated, taken before and after a call. The defaulted comparison covers
// all four counts separately, so a leaked bitmap cannot be balanced by a palette freed too many.
struct Live
{
    std::size_t blocks;
    int bitmaps, palettes, windowDcs;
    bool operator==(const Live&) const = default;
};

Live Now()
{
    using posixtest::GdiKind;
    // The braces fill Live in member order: blocks, bitmaps, palettes, window device contexts. The
    // three GDI counts share one type, so swapping two of them would still compile.
    return {posixtest::LiveGlobalBlocks(), posixtest::LiveGdiObjects(GdiKind::Bitmap),
            posixtest::LiveGdiObjects(GdiKind::Palette),
            posixtest::LiveGdiObjects(GdiKind::WindowDc)};
}

// Called as soon as the reader has returned, so that an injected failure which was not used up
// cannot strike the code that checks and cleans up.
void StopInjecting()
{
    posixtest::ResetKernel();
    posixtest::FailNextGdiCreations(0);
}

class BmpReadPosix : public ::testing::Test
{
protected:
    // This also runs when a fatal assertion leaves a test early, so neither a pending failure nor
    // an unusual display depth reaches the next test.
    void TearDown() override
    {
        StopInjecting();
        posixtest::UseHeadlessDisplay();
    }
};

// The smallest picture with run-length data: one run of 4 pixels, then the pair 0, 1 that ends the
// bitmap. In the 4-bit form the run's byte 0x01 holds two indexes, giving 0, 1, 0, 1; in the 8-bit
// form it is one index, giving 1, 1, 1, 1. Both stay within the two colours.
Bmp RunLength(bool bFour)
{
    Bmp bmp;
    bmp.width = 4;
    bmp.height = 1;
    bmp.bitCount = bFour ? 4 : 8;
    bmp.compression = bFour ? BI_RLE4 : BI_RLE8;
    bmp.clrUsed = 2;
    bmp.colors = IndexColors(2);
    bmp.bits = {4, bFour ? std::uint8_t{0x01} : std::uint8_t{1}, 0, 1};
    return bmp;
}

TEST_F(BmpReadPosix, RunLengthFilesFaceTheDisplaysDepth)
{
    struct Case
    {
        int display;
        bool rle4, rle8;
    };
    // A run-length file is accepted when the display has at least as many bits as the file's
    // pixels: at depth 4 the 4-bit file passes and the 8-bit one does not, and at depth 1 both are
    // refused.
    const Case cases[] = {{1, false, false}, {4, true, false}, {8, true, true},
                          {16, true, true},  {24, true, true}, {32, true, true}};
    const Bmp bitFields = BitFields(32, {0xFF0000, 0xFF00, 0xFF}, 1, {1, 2, 3, 0});
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.display);
        posixtest::UseHeadlessDisplay(64, 64, c.display);
        // Each pair is a file and whether it must be accepted. The last two hold no run-length
        // data and must pass at every depth, even 1; the bit-field file shows that a non-zero
        // compression field alone does not bring the refusal.
        for (const auto& [bmp, accepted] :
             {std::pair{RunLength(true), c.rle4}, std::pair{RunLength(false), c.rle8},
              std::pair{EightBit(3, 2), true}, std::pair{bitFields, true}})
        {
            SCOPED_TRACE(bmp.bitCount);
            Reading reading;
            Read(bmp.File(), reading);
            EXPECT_EQ(reading.bitmap != nullptr, accepted) << Narrow(reading.message);
            if (!accepted)
            {
                // Find gives -1 when the text is absent, so 0 demands that the message begins with
                // it.
                EXPECT_EQ(reading.message.Find(szDepthStart), 0);
                EXPECT_TRUE(reading.HeaderUntouched());
            }
        }
    }
}

TEST_F(BmpReadPosix, MemoryLockAndReadFailures)
{
    struct Case
    {
        const char* name;
        // A plain function pointer is enough because the lambdas in the table capture nothing.
        void (*inject)();
        LPCTSTR message;
    };
    // The failures strike in the order the reader needs things. The last case lets one read
    // through, that of the file header, and fails the next; a failure of the first read leaves by
    // exception instead and has its own test.
    const Case cases[] = {
        {"allocation", [] { posixtest::FailNextGlobalAllocs(1); },
         _T("Not enough memory on ReadBmpFile.")},
        {"lock", [] { posixtest::FailNextGlobalLocks(1); }, _T("Not enough memory handlers.")},
        {"main read", [] { posixtest::FailReadFileAfter(1, 1, ERROR_READ_FAULT); },
         _T("Error acessing file.")},
    };
    const Bytes file = EightBit(3, 2).File();
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const ScratchFile scratch(file);
        CFile input;
        ASSERT_TRUE(input.Open(scratch.Path(), CFile::shareDenyWrite));
        // Taken after the scratch file is open and just before the read, so the difference is due
        // to ReadBmpFile alone.
        const Live before = Now();
        Reading reading;
        // Injected last: set any earlier, the failure could be used up by creating or opening the
        // scratch file.
        c.inject();
        reading.bitmap =
            ReadBmpFile(nullptr, &input, &reading.header, reading.colors, &reading.message, TRUE);
        StopInjecting();
        EXPECT_EQ(reading.bitmap, nullptr);
        EXPECT_TRUE(reading.message == c.message) << Narrow(reading.message);
        EXPECT_TRUE(reading.HeaderUntouched());
        // From 0 means the whole colour table: these failures come before anything is copied to
        // the caller.
        EXPECT_TRUE(reading.ColorsUntouchedFrom(0));
        EXPECT_EQ(Now(), before);
    }
}

TEST_F(BmpReadPosix, FirstReadAndLengthExceptionsPassToTheCaller)
{
    const Bytes file = EightBit(3, 2).File();
    // The unary plus turns each lambda into a plain function pointer. Two lambdas have two
    // different types, and the braced list needs a single one.
    for (auto inject : {+[] { posixtest::FailNextReadFile(1, ERROR_READ_FAULT); },
                        +[] { posixtest::FailNextGetFileSize(1, ERROR_ACCESS_DENIED); }})
    {
        const ScratchFile scratch(file);
        CFile input;
        ASSERT_TRUE(input.Open(scratch.Path(), CFile::shareDenyWrite));
        const Live before = Now();
        Reading reading;
        inject();
        // Kept outside the try block so that injection can be stopped before anything is asserted,
        // and so that a read that does not throw shows up as null.
        CFileException* pCaught = nullptr;
        try
        {
            reading.bitmap = ReadBmpFile(nullptr, &input, &reading.header, reading.colors,
                                         &reading.message, TRUE);
        }
        catch (CFileException* pException)
        {
            pCaught = pException;
        }
        StopInjecting();
        ASSERT_NE(pCaught, nullptr);
        // MFC throws file exceptions by pointer, and whoever catches one must free it with Delete.
        pCaught->Delete();
        EXPECT_EQ(reading.bitmap, nullptr);
        // A Reading starts with the text "before", so finding it again shows that no message was
        // written.
        EXPECT_TRUE(reading.message == _T("before"));
        EXPECT_TRUE(reading.HeaderUntouched());
        EXPECT_EQ(Now(), before) << "the device context is released";
    }
}

// Each GDI object the reader makes in turn fails: the device context, the temporary palette,
// the bitmap. Without the palette the bitmap is still made; nothing is left behind.
TEST_F(BmpReadPosix, GdiFailuresLeakNothing)
{
    const Bytes file = EightBit(3, 2).File();
    const Live before = Now();
    bool paletteFailed = false;
    bool bitmapFailed = false;
    // The pass number is how many creations succeed before one fails: 0 hits the device context, 1
    // the palette, 2 the bitmap. Pass 3 lies beyond those three.
    for (int pass = 0; pass < 4; ++pass)
    {
        SCOPED_TRACE(pass);
        Reading reading;
        posixtest::FailGdiCreationsAfter(pass, 1);
        Read(file, reading);
        const int palettesNow = posixtest::LiveGdiObjects(posixtest::GdiKind::Palette);
        StopInjecting();
        // A bitmap that was returned belongs to the caller and still counts as live, so it has to
        // go before the counts are compared.
        if (reading.bitmap != nullptr && reading.message == _T("before"))
        {
            ::DeleteObject(reading.bitmap);
            reading.bitmap = nullptr;
        }
        if (pass == 1) // the temporary palette
            paletteFailed = reading.bitmap == nullptr && reading.message == _T("before");
        if (reading.message == _T("Error creating Bitmap, incompatible format."))
            bitmapFailed = true;
        EXPECT_EQ(palettesNow, before.palettes);
        EXPECT_EQ(Now(), before);
    }
    EXPECT_TRUE(paletteFailed) << "the bitmap is made without its palette";
    EXPECT_TRUE(bitmapFailed);
}

TEST_F(BmpReadPosix, PalettesRealizedWhileTheBitmapIsMade)
{
    const Bytes file = EightBit(3, 2).File();
    Bmp trueColour;
    trueColour.bitCount = 24;
    // Three 24-bit pixels take 9 bytes, padded to 12 for each row.
    trueColour.bits.assign(2 * 12, 0x33); // two rows of three pixels
    CPalette palette;
    LOGPALETTE log{0x300, 1, {{1, 2, 3, 0}}};
    ASSERT_TRUE(palette.CreatePalette(&log));

    struct Case
    {
        const char* name;
        Bytes file;
        BOOL bTemp;
        CPalette* pPalette;
        // Whether the realization count rises at all; how far it rises is not checked.
        bool realized;
    };
    const Case cases[] = {
        {"temporary", file, TRUE, &palette, true},
        // No colours, so no temporary palette; the argument is ignored all the same.
        {"temporary, no colours", trueColour.File(), TRUE, &palette, false},
        {"the caller's", file, FALSE, &palette, true},
        {"none", file, FALSE, nullptr, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const Live before = Now();
        // The counter is not reset between cases, so only its growth during this read says
        // anything.
        const int realizations = posixtest::PaletteRealizations();
        Reading reading;
        Read(c.file, reading, c.bTemp, c.pPalette);
        ASSERT_NE(reading.bitmap, nullptr);
        EXPECT_EQ(posixtest::PaletteRealizations() > realizations, c.realized);
        ::DeleteObject(reading.bitmap);
        reading.bitmap = nullptr;
        EXPECT_EQ(Now(), before);
        // GetObjectType gives OBJ_PAL only while the handle is still a palette; for a deleted one
        // it gives 0.
        EXPECT_EQ(::GetObjectType(palette.m_hObject), static_cast<DWORD>(OBJ_PAL))
            << "the caller's palette is never deleted";
    }
}

} // namespace
