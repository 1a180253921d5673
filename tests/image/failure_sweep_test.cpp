// Every image-library routine that takes memory, locks or GDI objects, and every one that
// reads or writes a file, swept with each of those operations failing in turn: the documented
// failure each time, nothing left alive, until the routine completes.
#include "bmp_files.h"
#include "dib_fixtures.h"
#include "failure_sweep.h"
#include "memory_file.h"

#include "test_display.h"

#include <cstring>

namespace
{

using namespace sweeptest;
using imagetest::CMemoryFile;

// Every test here starts on a headless display of m_nDisplayBits and ends with nothing armed and
// the default display back. TearDown also runs after a failed ASSERT, so an armed fault cannot
// leak into the next test.
class FailureSweep : public ::testing::Test
{
protected:
    void SetUp() override { posixtest::UseHeadlessDisplay(64, 64, m_nDisplayBits); }
    void TearDown() override
    {
        // Sweep disarms after a run that returns, but an exception leaving the run would skip that
        // step.
        StopInjecting();
        posixtest::UseHeadlessDisplay();
    }

    // SetUp reads this before the test body runs, so a test that changes it must call
    // UseHeadlessDisplay again itself, as WriteBmpFile does.
    int m_nDisplayBits = 32;
};

// The file calls of a memory file made by each run: the nth Read or Write throws a
// CFileException.
struct FileCalls
{
    // The 1-based number of the call to fail. At 0 the file's fail mark equals its starting call
    // count, which has already passed when the first call is counted, so no call throws.
    int failAt = 0;
    // Kept here because Sweep asks after the run has returned, when the run's file is already
    // destroyed.
    bool pending = false;

    // Both functions hold this object's address, so it must outlive the Fault. Pass 0 sets failAt
    // to 1, which makes the first call throw.
    Fault AsFault()
    {
        return {"file call", [this](int pass) { failAt = pass + 1; }, [this] { return pending; }};
    }
    // Call with the run's file; Taken once the run is over.
    void Arm(CMemoryFile& file) const
    {
        // FailCall counts from the calls already made, so failAt is the absolute call number just
        // for a file that has not been used yet.
        file.FailCall(failAt, CMemoryFile::Failure::FileException);
    }
    // Must run before the file goes out of scope and also after a caught exception. With failAt 4
    // and three calls made, the failure is still pending and the sweep ends; a fourth call would
    // have met it.
    void Taken(const CMemoryFile& file) { pending = file.FailurePending(); }
};

// Runs call, taking a CFileException as a failure: what the call returns, or its zero.
template <class Call> auto CatchingFileErrors(Call call) -> decltype(call())
{
    // Just CFileException pointers are caught; an exception of another kind leaves the run and
    // fails the test.
    try
    {
        return call();
    }
    catch (CFileException* pException)
    {
        // MFC throws these by pointer, so the handler that keeps one from going further has to
        // delete it.
        pException->Delete();
        return {};
    }
}

TEST_F(FailureSweep, CreateBmpPalette)
{
    const bmptest::Bmp bmp = bmptest::EightBit(2, 2);
    BITMAPINFO bmi{};
    // The tenth value is biClrUsed: 16 colours, where 0 would mean the full 256 of an 8-bit
    // bitmap.
    bmi.bmiHeader = {40, 2, 2, 1, 8, BI_RGB, 0, 0, 0, 16, 0};
    SweepMemoryAndGdi(
        [&]
        {
            // Local to the run, so that its destructor deletes a palette that was made before
            // Sweep counts the live objects.
            CPalette palette;
            if (!CreateBmpPalette(&bmi, bmp.colors.data(), &palette))
            {
                // A failure must leave the caller's object unattached, not holding a half-made
                // palette.
                EXPECT_EQ(palette.m_hObject, nullptr);
                return false;
            }
            return true;
        });
}

TEST_F(FailureSweep, DuplicateGlobalBlock)
{
    // Allocated outside the run, so it is in the counts before and after each pass and does not
    // look like a leak.
    const HGLOBAL hSource = ::GlobalAlloc(GHND, 100);
    SweepMemoryAndGdi(
        [&]
        {
            const HGLOBAL hCopy = DuplicateGlobalBlock(hSource);
            EXPECT_FALSE(::GlobalUnlock(hSource)) << "the source is left unlocked";
            if (!hCopy)
                return false;
            ::GlobalFree(hCopy);
            return true;
        });
    ::GlobalFree(hSource);
}

// Files of every path through the reader: a palette file, run-length data, bit fields.
std::vector<bmptest::Bytes> ReaderFiles()
{
    bmptest::Bmp rle = bmptest::EightBit(4, 1, 2);
    rle.compression = BI_RLE8;
    // A run of four pixels of index 1, then the pair 0, 1 that ends an RLE8 bitmap.
    rle.bits = {4, 1, 0, 1};
    // The last file's four data bytes form the pixel 0x00030201, from which the masks take red 3,
    // green 2 and blue 1.
    return {bmptest::EightBit(5, 3).File(), rle.File(),
            bmptest::BitFields(32, {0xFF0000, 0xFF00, 0xFF}, 1, {1, 2, 3, 0}).File()};
}

TEST_F(FailureSweep, ReadBmpFile)
{
    for (const bmptest::Bytes& bytes : ReaderFiles())
        for (const BOOL bTempPalette : {TRUE, FALSE})
        {
            // Made anew for each file and flag, so failAt is back at 0 for the memory sweep that
            // comes first.
            FileCalls calls;
            const sweeptest::Routine run = [&]
            {
                // A fresh file for each run puts the read position and the call count back to
                // zero; otherwise pass n would not fail the same call as intended.
                CMemoryFile file(bytes);
                calls.Arm(file);
                BITMAPINFO bmi{};
                RGBQUAD colors[256]{};
                CString message;
                CPalette palette;
                // Null stands for both failures, a null return and a thrown file error, and the
                // run treats them alike.
                const HBITMAP hBitmap = CatchingFileErrors(
                    [&]
                    { return ReadBmpFile(&palette, &file, &bmi, colors, &message, bTempPalette); });
                calls.Taken(file);
                if (!hBitmap)
                    return false;
                ::DeleteObject(hBitmap);
                return true;
            };
            // This sweep has to come before the file sweep, which leaves failAt at a call number;
            // failAt must still be 0 here so that memory and GDI faults are met alone.
            SweepMemoryAndGdi(run);
            Sweep(calls.AsFault(), run);
        }
}

TEST_F(FailureSweep, WriteBmpFile)
{
    const imagetest::UniqueBitmap bitmap(
        imagetest::MakeBitmap(7, 3, [](int x, int y) { return imagetest::Survivor(8, x, y); }));
    for (const auto& [bitCount, bCompress] :
         {std::pair<WORD, BOOL>{8, FALSE}, {8, TRUE}, {4, TRUE}, {24, FALSE}})
    {
        SCOPED_TRACE(bitCount);
        // The compressed cases run on a display of their own depth, so {4, TRUE} gets a 4-bit
        // display, while the uncompressed ones use 32 bits.
        m_nDisplayBits = bCompress ? bitCount : 32;
        posixtest::UseHeadlessDisplay(64, 64, m_nDisplayBits);
        FileCalls calls;
        const sweeptest::Routine run = [&]
        {
            CMemoryFile file;
            calls.Arm(file);
            BITMAPINFO bmi{};
            // Width and height stay 0 in the header; the size is given by the arguments 7 and 3 of
            // the call.
            bmi.bmiHeader = {40, 0, 0, 1, bitCount, BI_RGB, 0, 0, 0, 0, 0};
            RGBQUAD colors[256]{};
            const bool written = CatchingFileErrors(
                [&] {
                    // The comparison makes the lambda return bool, so a caught file error comes
                    // out as false.
                    return WriteBmpFile(nullptr, &file, &bmi, colors, bitmap.get(), bCompress, 7,
                                        3) != FALSE;
                });
            calls.Taken(file);
            return written;
        };
        SweepMemoryAndGdi(run);
        Sweep(calls.AsFault(), run);
    }
}

TEST_F(FailureSweep, ReadRle16File)
{
    // Width 3, height 2 and an unused third field, then two records of three bytes: a run of three
    // 12s with an end mark, and a literal of 1 and 2.
    const bmptest::Bytes bytes = {3, 0, 0, 0,    2,    0, 0, 0, 0, 0, 0,    0,    3,
                                  0, 0, 0, 0x83, 0x0C, 0, 3, 0, 0, 0, 0x02, 0x01, 0x02};
    FileCalls calls;
    const sweeptest::Routine run = [&]
    {
        CMemoryFile file(bytes);
        calls.Arm(file);
        BITMAPINFOHEADER header;
        RGBQUAD colors[16];
        // The fill gives biSize the value 0x5A5A5A5A, which a written header cannot have, so a
        // partly written one can be told from an untouched one.
        std::memset(&header, 0x5A, sizeof header);
        const HBITMAP hBitmap =
            CatchingFileErrors([&] { return ReadRle16File(nullptr, &file, &header, colors); });
        calls.Taken(file);
        if (!hBitmap)
        {
            // The outputs are written once every row is read, before the bitmap is made.
            EXPECT_TRUE(header.biSize == 0x5A5A5A5Au ||
                        (header.biBitCount == 4 && header.biHeight == 2))
                << "the header is untouched or whole";
            return false;
        }
        ::DeleteObject(hBitmap);
        return true;
    };
    SweepMemoryAndGdi(run);
    Sweep(calls.AsFault(), run);
}

TEST_F(FailureSweep, Conversions)
{
    const imagetest::UniqueBitmap bitmap(
        imagetest::MakeBitmap(5, 3, [](int x, int y) { return RGB(x * 50, y * 80, 7); }));
    LOGPALETTE log{0x300, 1, {{0x10, 0x20, 0x30, 0}}};
    const HPALETTE hPal = ::CreatePalette(&log);
    const HDC hDC = ::CreateCompatibleDC(nullptr);

    // The device context, palette and bitmap were made before the sweep, so they count equally on
    // both sides of each run.
    SweepMemoryAndGdi(
        [&]
        {
            const HGLOBAL hDib = DibFromBitmap(hDC, bitmap.get(), hPal);
            if (!hDib)
                return false;
            ::GlobalFree(hDib);
            return true;
        });

    // Made between the sweeps, when Sweep has disarmed its last fault, so this call is not meant
    // to fail. Its block then belongs to the starting counts of the second sweep.
    const HGLOBAL hDib = DibFromBitmap(hDC, bitmap.get(), nullptr);
    ASSERT_NE(hDib, nullptr);
    SweepMemoryAndGdi(
        [&]
        {
            const HBITMAP hBitmap = BitmapFromDib(hDC, hDib, hPal);
            EXPECT_FALSE(::GlobalUnlock(hDib)) << "the block is left unlocked";
            if (!hBitmap)
                return false;
            ::DeleteObject(hBitmap);
            return true;
        });
    ::GlobalFree(hDib);
    ::DeleteDC(hDC);
    ::DeleteObject(hPal);
}

TEST_F(FailureSweep, StretchBmp)
{
    const stretchtest::Source source(4, 4);
    stretchtest::Target target(2, 2);
    const RECT destination{0, 0, 2, 2};
    const RECT sourceRect{0, 0, 4, 4};
    CPalette palette;
    LOGPALETTE log{0x300, 1, {{1, 2, 3, 0}}};
    palette.CreatePalette(&log);
    SweepMemoryAndGdi(
        [&]
        {
            // The routine hands nothing back to free, so whatever it made must be gone by its own
            // doing when Sweep compares the counts. The pixels are not looked at here.
            return StretchBmp(target.get(), &destination, source.handle, nullptr, &sourceRect,
                              &palette) != FALSE;
        });
}

} // namespace
