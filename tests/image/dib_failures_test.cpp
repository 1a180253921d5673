// The image library's ways out when memory, locks or GDI objects cannot be had, through the
// POSIX layer's failure injection: the specified result, and nothing left allocated.
#include "dibapi.h"

#include "test_gdi.h"
#include "test_kernel.h"

#include <gtest/gtest.h>

namespace
{

// Arms one failure at a time, calls CreateBmpPalette or DuplicateGlobalBlock, and checks the
// result and that the counts of live blocks and palettes equal those taken by Now() before. Armed
// failures are state shared by the tests, so StopInjecting clears them between rounds and the
// fixture clears them after each test. The last test injects no failure but makes block sizes
// round up, to see how much is copied.
struct Live
{
    size_t blocks;
    int palettes;
    bool operator==(const Live&) const = default;
};

Live Now()
{
    return {posixtest::LiveGlobalBlocks(), posixtest::LiveGdiObjects(posixtest::GdiKind::Palette)};
}

// Kernel and GDI failures are armed separately, so both are cleared.
void StopInjecting()
{
    posixtest::ResetKernel();
    posixtest::FailNextGdiCreations(0);
}

// The other fields stay zero, which makes the compression BI_RGB.
BITMAPINFO Header(WORD nBitCount, DWORD nClrUsed)
{
    BITMAPINFO bmi = {};
    bmi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    bmi.bmiHeader.biBitCount = nBitCount;
    bmi.bmiHeader.biClrUsed = nClrUsed;
    return bmi;
}

class ImageFailures : public ::testing::Test
{
protected:
    void TearDown() override { StopInjecting(); }
};

TEST_F(ImageFailures, CreateBmpPaletteFailsCleanly)
{
    const BITMAPINFO bmi = Header(4, 0);
    // Four bits with biClrUsed 0 mean 16 colours, so the table is complete.
    const RGBQUAD colors[16] = {};
    const Live before = Now();
    // The unary plus turns each lambda into a plain function pointer; without it the list would
    // have no common element type.
    const auto inject = {+[] { posixtest::FailNextGlobalAllocs(1); },
                         +[] { posixtest::FailNextGlobalLocks(1); },
                         +[] { posixtest::FailNextGdiCreations(1); }};
    for (auto fail : inject)
    {
        // A new object each round, so a null handle below is the result of this round's failure.
        CPalette palette;
        fail();
        EXPECT_FALSE(CreateBmpPalette(&bmi, colors, &palette));
        EXPECT_EQ(palette.m_hObject, nullptr);
        EXPECT_EQ(Now(), before);
        StopInjecting();
    }
}

TEST_F(ImageFailures, CreateBmpPaletteAllocatesNothingForANarrowedZeroCount)
{
    // 65536 does not fit in 16 bits and narrows to 0.
    const BITMAPINFO bmi = Header(8, 65536);
    const RGBQUAD colors[1] = {};
    CPalette palette;
    // Armed as a detector: an allocation inside the call would use it up.
    posixtest::FailNextGlobalAllocs(1);
    EXPECT_FALSE(CreateBmpPalette(&bmi, colors, &palette));
    // The injected failure is still pending: no allocation was tried.
    EXPECT_EQ(::GlobalAlloc(GHND, 8), nullptr);
}

TEST_F(ImageFailures, DuplicateGlobalBlockFailsCleanly)
{
    const HGLOBAL hSource = ::GlobalAlloc(GHND, 10);
    ASSERT_NE(hSource, nullptr);
    // The source is part of the baseline, so an extra block could only be a leftover copy.
    const Live before = Now();
    posixtest::FailNextGlobalAllocs(1);
    EXPECT_EQ(DuplicateGlobalBlock(hSource), nullptr);
    EXPECT_EQ(Now(), before);
    posixtest::FailNextGlobalLocks(1);
    EXPECT_EQ(DuplicateGlobalBlock(hSource), nullptr);
    EXPECT_EQ(Now(), before);
    EXPECT_FALSE(::GlobalUnlock(hSource)) << "the source is left unlocked";
    ::GlobalFree(hSource);
}

TEST_F(ImageFailures, DuplicateGlobalBlockCopiesTheRoundedUpSize)
{
    posixtest::SetGlobalSizeGranularity(16);
    const HGLOBAL hSource = ::GlobalAlloc(GHND, 10);
    // Ten bytes round up to one unit of 16, and all 16 are filled below.
    ASSERT_EQ(::GlobalSize(hSource), 16u);
    auto* pSource = static_cast<BYTE*>(::GlobalLock(hSource));
    for (int i = 0; i < 16; ++i)
        pSource[i] = static_cast<BYTE>(0xA0 + i);
    ::GlobalUnlock(hSource);

    const HGLOBAL hCopy = DuplicateGlobalBlock(hSource);
    ASSERT_NE(hCopy, nullptr);
    EXPECT_EQ(::GlobalSize(hCopy), 16u);
    const auto* pCopy = static_cast<const BYTE*>(::GlobalLock(hCopy));
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(pCopy[i], 0xA0 + i) << i; // the bytes beyond the 10 asked for too
    ::GlobalUnlock(hCopy);
    ::GlobalFree(hCopy);
    ::GlobalFree(hSource);
}

} // namespace
