// What only the POSIX layer shows of WriteBmpFile: each row of its outcome table (through
// failure injection) with the caller's record, the palette's realizations, and nothing left
// allocated; and the compression it chooses by bit count and display depth.
#include "dib_fixtures.h"
#include "dibapi.h"
#include "memory_file.h"
#include "test_display.h"
#include "test_gdi.h"
#include "test_kernel.h"
#include "test_user.h"

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>

namespace
{

using namespace imagetest;

// Records start with this value, so finding it afterwards shows that the writer left before it
// settled the compression.
constexpr DWORD kUnset = 7; // a compression the writer never chooses

COLORREF Stripes(int x, int y)
{
    // Pixel 0, 0 is red, 3, 0 is blue and 4, 0 is black, so rows hold short runs as well as single
    // pixels.
    return (x / 3 + y) % 3 == 0 ? RGB(255, 0, 0) : (x + y) % 2 ? RGB(0, 0, 255) : RGB(0, 0, 0);
}

class WriteBmpFileOnPosix : public ::testing::Test
{
protected:
    // An injected failure or a changed display outlives the test that set it, and this runs even
    // when an assertion has ended the test early.
    void TearDown() override
    {
        posixtest::ResetKernel();
        posixtest::ResetUser();
        posixtest::UseHeadlessDisplay();
    }

    static void UseDisplayDepth(int depth)
    {
        posixtest::ResetUser();
        posixtest::UseHeadlessDisplay(320, 240, depth);
    }
};

struct Outcome
{
    BOOL ok = FALSE;
    bool threw = false;
    BITMAPINFO record{};
    std::vector<BYTE> file;
    int realizations = 0;
    // Covers memory blocks and window device contexts only, the two things counted around the
    // call.
    bool leftNothing = false;
};

// The record comes by value: this copy plays the caller's record, and the result shows what the
// writer did to it, also when it left by an exception.
Outcome WriteWith(BITMAPINFO record, HBITMAP hBitmap, int width, int height, BOOL compress,
                  const std::function<void(CMemoryFile&)>& inject)
{
    CPalette palette;
    LOGPALETTE log{0x300, 1, {{0x10, 0x20, 0x30, 0}}};
    palette.CreatePalette(&log);
    const RGBQUAD colors[256]{};

    // The baselines are taken once the palette exists, so only what the writer itself allocates or
    // realizes is counted.
    const size_t blocks = posixtest::LiveGlobalBlocks();
    const int dcs = posixtest::LiveGdiObjects(posixtest::GdiKind::WindowDc);
    const int realizations = posixtest::PaletteRealizations();
    Outcome out;
    CMemoryFile file;
    // Injected after all the preparation, so the next allocation or lock to fail is the writer's
    // own.
    inject(file);
    try
    {
        out.ok = WriteBmpFile(&palette, &file, &record, colors, hBitmap, compress, width, height);
    }
    catch (CFileException* e)
    {
        out.threw = true;
        // MFC exceptions are thrown by pointer and must be freed by their catcher. The other kind
        // is caught by reference, and an exception of a third type would fail the test.
        e->Delete();
    }
    catch (const std::runtime_error&)
    {
        out.threw = true;
    }
    out.record = record;
    out.file = file.m_data;
    out.realizations = posixtest::PaletteRealizations() - realizations;
    out.leftNothing = posixtest::LiveGlobalBlocks() == blocks &&
                      posixtest::LiveGdiObjects(posixtest::GdiKind::WindowDc) == dcs;
    return out;
}

BITMAPINFO Record(WORD bitCount)
{
    BITMAPINFO bmi{};
    // Width and height start at 0, which lets the outcome table tell whether the writer got as far
    // as setting them.
    bmi.bmiHeader = {40, 0, 0, 1, bitCount, kUnset, 0, 0, 0, 0, 0};
    return bmi;
}

TEST_F(WriteBmpFileOnPosix, OutcomeTable)
{
    // At depth 8 an 8-bit record with compression allowed is written as BI_RLE8, the value the
    // later rows expect.
    UseDisplayDepth(8);
    // The rows hold only the plain handle; this object owns the bitmap and has to outlive them.
    const UniqueBitmap bitmap(MakeBitmap(6, 4, Stripes));
    const auto none = [](CMemoryFile&) {};
    struct Row
    {
        const char* name;
        WORD bitCount;
        HBITMAP hBitmap;
        int height;
        std::function<void(CMemoryFile&)> inject;
        BOOL ok;
        bool threw;
        bool sizeSet;
        DWORD compression; // the caller's afterwards
        int realizations;
    };
    // The rows get further step by step. A null bitmap changes nothing; a failed block comes after
    // the size is set but before any realization; a failed sizing call comes after the
    // realizations but before the compression is set. From the bits call on, the record has its
    // final compression, BI_RGB for 2 bits per pixel and BI_RLE8 for 8. The first write carries
    // the file header and the second the rest.
    const Row rows[] = {
        {"null bitmap", 8, nullptr, 4, none, FALSE, false, false, kUnset, 0},
        {"block not allocated", 8, bitmap.get(), 4,
         [](CMemoryFile&) { posixtest::FailNextGlobalAllocs(1); }, FALSE, false, true, kUnset, 0},
        {"block not locked", 8, bitmap.get(), 4,
         [](CMemoryFile&) { posixtest::FailNextGlobalLocks(1); }, FALSE, false, true, kUnset, 0},
        // No run-length data for a top-down picture: the sizing call fails.
        {"sizing call fails", 8, bitmap.get(), -4, none, FALSE, false, true, kUnset, 2},
        {"bits call fails", 2, bitmap.get(), 4, none, FALSE, false, true, BI_RGB, 2},
        {"first write throws", 8, bitmap.get(), 4,
         [](CMemoryFile& f) { f.FailCall(1, CMemoryFile::Failure::FileException); }, FALSE, true,
         true, BI_RLE8, 2},
        {"second write throws", 8, bitmap.get(), 4,
         [](CMemoryFile& f) { f.FailCall(2, CMemoryFile::Failure::FileException); }, FALSE, true,
         true, BI_RLE8, 2},
        {"another exception", 8, bitmap.get(), 4,
         [](CMemoryFile& f) { f.FailCall(2, CMemoryFile::Failure::Other); }, FALSE, true, true,
         BI_RLE8, 2},
        {"both writes complete", 8, bitmap.get(), 4, none, TRUE, false, true, BI_RLE8, 2},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.name);
        const Outcome out =
            WriteWith(Record(row.bitCount), row.hBitmap, 6, row.height, TRUE, row.inject);
        EXPECT_EQ(out.ok, row.ok);
        EXPECT_EQ(out.threw, row.threw);
        // 0 is what Record put there, so it means the writer did not touch the field.
        EXPECT_EQ(out.record.bmiHeader.biWidth, row.sizeSet ? 6 : 0);
        EXPECT_EQ(out.record.bmiHeader.biHeight, row.sizeSet ? row.height : 0);
        EXPECT_EQ(out.record.bmiHeader.biCompression, row.compression);
        EXPECT_EQ(out.realizations, row.realizations);
        EXPECT_TRUE(out.leftNothing);
        // Only refusals that return FALSE promise an empty file. After an exception from the
        // second write, the first one's bytes are already there.
        if (!row.ok && !row.threw)
        {
            EXPECT_TRUE(out.file.empty());
        }
    }
}

TEST_F(WriteBmpFileOnPosix, CompressionByBitCountAndDisplayDepth)
{
    struct Row
    {
        WORD bitCount;
        int displayDepth;
        BOOL compress;
        DWORD written;
    };
    // A deeper display is not simply better: 4-bit pictures are compressed at depth 4 but not at
    // 8, and 8-bit ones at 8 and 16 but neither at 4 nor at 32. The other bit counts, and calls
    // with compress FALSE, give BI_RGB.
    const Row rows[] = {
        {4, 4, TRUE, BI_RLE4},  {8, 8, TRUE, BI_RLE8},  {8, 16, TRUE, BI_RLE8},
        {8, 32, TRUE, BI_RGB},  {8, 4, TRUE, BI_RGB},   {4, 8, TRUE, BI_RGB},
        {4, 1, TRUE, BI_RGB},   {1, 1, TRUE, BI_RGB},   {24, 24, TRUE, BI_RGB},
        {24, 32, TRUE, BI_RGB}, {16, 16, TRUE, BI_RGB}, {32, 32, TRUE, BI_RGB},
        {8, 8, FALSE, BI_RGB},  {4, 4, FALSE, BI_RGB},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(std::to_string(row.bitCount) + " bits on a display of " +
                     std::to_string(row.displayDepth) +
                     (row.compress ? ", compression allowed" : ""));
        UseDisplayDepth(row.displayDepth);
        const UniqueBitmap bitmap(MakeBitmap(11, 5, Stripes));
        const Outcome out =
            WriteWith(Record(row.bitCount), bitmap.get(), 11, 5, row.compress, [](CMemoryFile&) {});
        ASSERT_TRUE(out.ok);
        EXPECT_EQ(out.record.bmiHeader.biCompression, row.written);
        BITMAPINFOHEADER header;
        // Copied out because offset 14 is not a multiple of 4, so the header's 32-bit fields may
        // not be aligned in the buffer.
        std::memcpy(&header, out.file.data() + 14, sizeof header);
        EXPECT_EQ(header.biCompression, row.written);
        // The colour table is full size up to 8 bits, 4 * 256 = 1024 bytes at 8, and absent above.
        // For a compressed file biSizeImage is the length of the run-length data, so the sum still
        // gives the exact file size.
        EXPECT_EQ(out.file.size(),
                  14 + 40 + 4 * (row.bitCount <= 8 ? 1u << row.bitCount : 0) + header.biSizeImage);

        // A compressed file shows what the uncompressed one at its depth shows.
        const Outcome plain =
            WriteWith(Record(row.bitCount), bitmap.get(), 11, 5, FALSE, [](CMemoryFile&) {});
        ASSERT_TRUE(plain.ok);
        const Colors expected = DecodeBmpFile(plain.file);
        ASSERT_EQ(expected.width, 11);
        EXPECT_EQ(DecodeBmpFile(out.file), expected);
    }
}

TEST_F(WriteBmpFileOnPosix, RunLengthRoundTripsThroughTheReader)
{
    struct Case
    {
        const char* name;
        WORD bitCount;
        int width;
        std::function<COLORREF(int, int)> picture;
        // S is the size of the uncompressed pixels.
        bool beyondTwiceS; // the block must grow for it
    };
    // Long runs, stray pixels and noise in one picture; and 4-bit noise 7 pixels wide, the one
    // width whose run-length data may outgrow twice the uncompressed size.
    const auto mixed = [](WORD bitCount)
    {
        // The inner lambda is called after this one has returned, so it holds the bit count by
        // copy. Row 2 is the noisy one; the other rows have runs of six equal pixels.
        return [bitCount](int x, int y) {
            return y == 2 ? Survivor(bitCount, (x * 7 + x / 3) % 16, x % 5)
                          : Survivor(bitCount, x / 6, y);
        };
    };
    // In row 0 the values are 0, 10, 4, 14, 8, 2, 12: no two neighbours are equal, so there is
    // nothing to gain from runs.
    const auto noise = [](int x, int y) { return Survivor(4, 2 * ((x * 5 + y * 3) % 8), 0); };
    const Case cases[] = {
        {"4 bits", 4, 29, mixed(4), false},
        {"8 bits", 8, 29, mixed(8), false},
        {"4-bit noise, 7 wide", 4, 7, noise, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // The display matches the picture's depth, which the writer needs to choose run-length
        // data and the reader to accept it.
        UseDisplayDepth(c.bitCount);
        const UniqueBitmap source(MakeBitmap(c.width, 5, c.picture));
        const Outcome out =
            WriteWith(Record(c.bitCount), source.get(), c.width, 5, TRUE, [](CMemoryFile&) {});
        ASSERT_TRUE(out.ok);
        // Without this the test could pass on an uncompressed file and say nothing about
        // run-length data.
        ASSERT_EQ(out.record.bmiHeader.biCompression, c.bitCount == 4 ? BI_RLE4 : BI_RLE8);
        BITMAPINFOHEADER header;
        std::memcpy(&header, out.file.data() + 14, sizeof header);
        // The integer division rounds each row up to whole 4-byte units. Seven 4-bit pixels are 28
        // bits, so 4 bytes a row, 20 for five rows and 40 doubled; 29 pixels of 8 bits take 32
        // bytes a row and give 320.
        const DWORD twiceS = 2 * 5 * ((c.width * c.bitCount + 31) / 32 * 4);
        // Checked both ways: should the noise stop exceeding the limit, that case would no longer
        // make the block grow, and the test must say so.
        EXPECT_EQ(header.biSizeImage > twiceS, c.beyondTwiceS);

        CMemoryFile in(out.file);
        BITMAPINFO bmi{};
        RGBQUAD colors[256]{};
        CString message;
        const UniqueBitmap back(ReadBmpFile(nullptr, &in, &bmi, colors, &message, TRUE));
        ASSERT_TRUE(back);
        EXPECT_EQ(ReadColors(back.get()), ReadColors(source.get()));
    }
}

} // namespace
