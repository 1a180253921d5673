// What only the POSIX layer shows of the conversions: how often each realizes a palette, and
// that every failure (memory, locks, the platform's bitmap) gives null with nothing left.
#include "dib_fixtures.h"
#include "dibapi.h"
#include "test_gdi.h"
#include "test_kernel.h"

#include <gtest/gtest.h>

#include <functional>

namespace
{

using namespace imagetest;

// Drives both conversions while the POSIX layer's hooks count palette realizations or make the
// next allocation, lock or GDI creation fail. A Live reads the block and bitmap counters as it is
// constructed, so one declared before a failing call is a snapshot and a Live{} built afterwards
// shows whether the call left anything behind. The fixture makes the context, palette and bitmap
// the tests convert. Its teardown disarms the hooks, because they outlast the test that armed
// them.
struct Live
{
    size_t blocks = posixtest::LiveGlobalBlocks();
    int bitmaps = posixtest::LiveGdiObjects(posixtest::GdiKind::Bitmap);
    bool operator==(const Live&) const = default;
};

class ConversionsOnPosix : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_hDC = ::CreateCompatibleDC(nullptr);
        // One entry fits the array built into LOGPALETTE, so no larger buffer is needed.
        LOGPALETTE log{0x300, 1, {{0x10, 0x20, 0x30, 0}}};
        m_hPal = ::CreatePalette(&log);
        // Five pixels of 24 bits take 15 bytes, so each DIB row ends in a padding byte.
        m_hBitmap = MakeBitmap(5, 3, [](int x, int y) { return RGB(x * 50, y * 80, 7); });
    }
    void TearDown() override
    {
        posixtest::ResetKernel();
        posixtest::FailNextGdiCreations(0);
        posixtest::ReportNoSizeInNextSizings(0);
        ::DeleteObject(m_hBitmap);
        ::DeleteObject(m_hPal);
        ::DeleteDC(m_hDC);
    }

    HDC m_hDC = nullptr;
    HPALETTE m_hPal = nullptr;
    HBITMAP m_hBitmap = nullptr;
};

TEST_F(ConversionsOnPosix, Realizations)
{
    for (const HPALETTE hPal : {m_hPal, HPALETTE{nullptr}})
    {
        // The counter is a running total, so only differences are compared.
        int before = posixtest::PaletteRealizations();
        const HGLOBAL hDib = DibFromBitmap(m_hDC, m_hBitmap, hPal);
        ASSERT_NE(hDib, nullptr);
        EXPECT_EQ(posixtest::PaletteRealizations() - before, 2) << "selected, then put back";
        before = posixtest::PaletteRealizations();
        const HBITMAP hBack = BitmapFromDib(m_hDC, hDib, hPal);
        ASSERT_NE(hBack, nullptr);
        EXPECT_EQ(posixtest::PaletteRealizations() - before, 1) << "put back, not realized";
        ::DeleteObject(hBack);
        ::GlobalFree(hDib);
    }
}

TEST_F(ConversionsOnPosix, DibFromBitmapHoldsEveryRowWhenTheSizingCallReportsNoSize)
{
    // The hook itself: Win32 may leave biSizeImage 0 for uncompressed DIBs.
    BITMAPINFO probe{};
    // The 777 is planted so that the 0 checked below can only have been written by the call.
    probe.bmiHeader = {40, 5, 3, 1, 24, BI_RGB, 777, 0, 0, 0, 0};
    posixtest::ReportNoSizeInNextSizings(1);
    ASSERT_NE(::GetDIBits(m_hDC, m_hBitmap, 0, 3, nullptr, &probe, DIB_RGB_COLORS), 0);
    ASSERT_EQ(probe.bmiHeader.biSizeImage, 0u);

    // The probe used up the single report armed above, so it is armed again.
    posixtest::ReportNoSizeInNextSizings(1);
    const HGLOBAL hDib = DibFromBitmap(m_hDC, m_hBitmap, nullptr);
    posixtest::ReportNoSizeInNextSizings(0);
    ASSERT_NE(hDib, nullptr);
    // A row of 15 bytes is padded to 16, so the block needs 40 + 48 = 88 bytes.
    EXPECT_GE(::GlobalSize(hDib), SIZE_T{40 + 3 * 16}) << "three rows of 5 x 24 bits";
    auto* pInfo = static_cast<LPBITMAPINFO>(::GlobalLock(hDib));
    EXPECT_EQ(DecodeDib(pInfo, GetBmpBits(pInfo)), ReadColors(m_hBitmap));
    ::GlobalUnlock(hDib);
    ::GlobalFree(hDib);
}

TEST_F(ConversionsOnPosix, DibFromBitmapFailuresLeaveNothing)
{
    const std::function<void()> failures[] = {
        [] { posixtest::FailNextGlobalAllocs(1); },     // the first block
        [] { posixtest::FailGlobalAllocsAfter(1, 1); }, // growing it
        [] { posixtest::FailNextGlobalLocks(1); },
    };
    for (const auto& fail : failures)
    {
        // Taken before the failure is armed and the conversion runs.
        const Live before;
        const int realizations = posixtest::PaletteRealizations();
        fail();
        EXPECT_EQ(DibFromBitmap(m_hDC, m_hBitmap, m_hPal), nullptr);
        EXPECT_EQ(Live{}, before);
        // A failed conversion must realize as often as a successful one, once for the selection
        // and once for putting it back.
        EXPECT_EQ(posixtest::PaletteRealizations() - realizations, 2) << "palette put back";
        posixtest::ResetKernel();
    }
    // A bitmap that is gone: null before anything is selected.
    const HBITMAP hGone = MakeBitmap(2, 2, [](int, int) { return RGB(1, 2, 3); });
    ::DeleteObject(hGone);
    const int realizations = posixtest::PaletteRealizations();
    EXPECT_EQ(DibFromBitmap(m_hDC, hGone, m_hPal), nullptr);
    EXPECT_EQ(posixtest::PaletteRealizations(), realizations);
}

TEST_F(ConversionsOnPosix, BitmapFromDibFailuresLeaveNothing)
{
    const HGLOBAL hDib = DibFromBitmap(m_hDC, m_hBitmap, nullptr);
    ASSERT_NE(hDib, nullptr);
    // The DIB is already allocated here, so it counts on both sides of the comparison.
    const Live before;
    posixtest::FailNextGlobalLocks(1);
    EXPECT_EQ(BitmapFromDib(m_hDC, hDib, m_hPal), nullptr) << "a block that cannot be locked";
    posixtest::FailNextGdiCreations(1);
    EXPECT_EQ(BitmapFromDib(m_hDC, hDib, m_hPal), nullptr) << "no bitmap from the platform";
    // The second call had locked the block before the bitmap failed, so this covers the unlock on
    // that way out.
    EXPECT_EQ(::GlobalFlags(hDib) & GMEM_LOCKCOUNT, 0u);
    EXPECT_EQ(Live{}, before);
    ::GlobalFree(hDib);
}

} // namespace
