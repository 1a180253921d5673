// CreateDIBitmap and SetDIBits from BI_RLE8 / BI_RLE4 streams: runs, absolute runs and their
// padding, end of line, end of bitmap, deltas, clipping without wrap, and data that stops
// early (every pixel decoded before the end is kept).
#include "gdi_fixtures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>

using namespace gditest;

namespace
{

// Colour i of the table is A0 i i, so a pixel names its index; "_" is black, never written.
COLORREF Entry(int i)
{
    // Lines reads the index back from green. The fixed red keeps index 0 apart from black, so a
    // pixel written with index 0 prints as 0 and not as "_".
    return RGB(0xA0, static_cast<BYTE>(i), static_cast<BYTE>(i));
}

// Puts a header, a full colour table and the given stream into one Dib. The stream goes in as it
// is, broken or cut short if the test wants that; a caller may still change the header before
// creating the bitmap.
Dib MakeRle(DWORD compression, int width, int height, const std::vector<BYTE>& data,
            DWORD headerSize = 40)
{
    // Any compression other than BI_RLE8 is built as 4 bits per pixel.
    Dib dib(headerSize, width, height, compression == BI_RLE8 ? 8 : 4, compression);
    // The table covers every index the depth can express, so no byte of a stream names a colour
    // that is not there.
    const int entries = compression == BI_RLE8 ? 256 : 16;
    for (int i = 0; i < entries; ++i)
        dib.AppendColor(Entry(i));
    dib.EndInfo();
    dib.AppendBits(data);
    return dib;
}

// Rows from the bottom (RLE line 0 first), pixels as indexes or "_".
std::vector<std::string> Lines(const std::vector<COLORREF>& pixels, int width, int height,
                               COLORREF unwritten)
{
    std::vector<std::string> lines;
    for (int line = 0; line < height; ++line)
    {
        std::ostringstream text;
        for (int x = 0; x < width; ++x)
        {
            const COLORREF c = pixels[static_cast<size_t>((height - 1 - line) * width + x)];
            text << (x ? " " : "");
            // The unwritten colour must not be one that Entry can return, or decoded pixels would
            // print as skipped. The index is widened to int because a BYTE would be streamed as a
            // character.
            if (c == unwritten)
                text << "_";
            else
                text << int{GetGValue(c)};
        }
        lines.push_back(text.str());
    }
    return lines;
}

// One stream with the picture it must decode to. The lines hold one string for each row, bottom
// row first, in the form Lines produces.
struct Case
{
    const char* name;
    DWORD compression;
    int width;
    int height;
    std::vector<BYTE> data;
    std::vector<std::string> lines;
    DWORD sizeImage = 0; // 0: the data's length
};

const Case kCases[] = {
    {"runs and EOL",
     BI_RLE8,
     8,
     2,
     {0x03, 0x01, 0x05, 0x02, 0x00, 0x00, 0x08, 0x03, 0x00, 0x01},
     {"1 1 1 2 2 2 2 2", "3 3 3 3 3 3 3 3"}},
    {"padded odd absolute runs join up",
     BI_RLE8,
     8,
     2,
     {0x00, 0x03, 0x01, 0x02, 0x03, 0x00, 0x00, 0x05, 0x04, 0x05, 0x06, 0x07,
      0x08, 0x00, 0x00, 0x00, 0x00, 0x04, 0x09, 0x0A, 0x0B, 0x0C, 0x00, 0x01},
     {"1 2 3 4 5 6 7 8", "9 10 11 12 _ _ _ _"}},
    {"size cuts off the end of bitmap: decoded pixels stay",
     BI_RLE8,
     8,
     2,
     {0x00, 0x03, 0x01, 0x02, 0x03, 0x00, 0x00, 0x05, 0x04, 0x05, 0x06, 0x07,
      0x08, 0x00, 0x00, 0x00, 0x00, 0x04, 0x09, 0x0A, 0x0B, 0x0C, 0x00, 0x01},
     {"1 2 3 4 5 6 7 8", "9 10 11 12 _ _ _ _"},
     22},
    {"end of line leaves the rest skipped",
     BI_RLE8,
     8,
     3,
     {0x08, 0x01, 0x00, 0x00, 0x02, 0x02, 0x00, 0x00, 0x08, 0x03, 0x00, 0x00, 0x00, 0x01},
     {"1 1 1 1 1 1 1 1", "2 2 _ _ _ _ _ _", "3 3 3 3 3 3 3 3"}},
    {"end of bitmap after line 0",
     BI_RLE8,
     8,
     3,
     {0x08, 0x01, 0x00, 0x01},
     {"1 1 1 1 1 1 1 1", "_ _ _ _ _ _ _ _", "_ _ _ _ _ _ _ _"}},
    {"delta right and up",
     BI_RLE8,
     8,
     3,
     {0x02, 0x01, 0x00, 0x02, 0x03, 0x01, 0x02, 0x02, 0x00, 0x00, 0x00, 0x01},
     {"1 1 _ _ _ _ _ _", "_ _ _ _ _ 2 2 _", "_ _ _ _ _ _ _ _"}},
    {"delta along the line",
     BI_RLE8,
     8,
     1,
     {0x02, 0x01, 0x00, 0x02, 0x04, 0x00, 0x02, 0x02, 0x00, 0x00, 0x00, 0x01},
     {"1 1 _ _ _ _ 2 2"}},
    {"delta past the right edge stops there",
     BI_RLE8,
     8,
     1,
     {0x02, 0x01, 0x00, 0x02, 0x0A, 0x00, 0x02, 0x02, 0x00, 0x01},
     {"1 1 _ _ _ _ _ _"}},
    {"delta above the top ends decoding",
     BI_RLE8,
     8,
     2,
     {0x02, 0x01, 0x00, 0x02, 0x00, 0x05, 0x02, 0x02, 0x00, 0x01},
     {"1 1 _ _ _ _ _ _", "_ _ _ _ _ _ _ _"}},
    {"absolute run without its pad byte: the next byte is eaten as pad",
     BI_RLE8,
     8,
     1,
     {0x00, 0x03, 0x01, 0x02, 0x03, 0x05, 0x04, 0x00, 0x00, 0x08, 0x06, 0x00},
     {"1 2 3 0 0 0 0 6"}},
    {"data ends without an escape", BI_RLE8, 8, 1, {0x04, 0x01}, {"1 1 1 1 _ _ _ _"}},
    {"last line without an escape",
     BI_RLE8,
     8,
     2,
     {0x08, 0x01, 0x00, 0x00, 0x04, 0x02},
     {"1 1 1 1 1 1 1 1", "2 2 2 2 _ _ _ _"}},
    {"run overflowing the row is clipped, no wrap",
     BI_RLE8,
     8,
     2,
     {0x0C, 0x01, 0x03, 0x02, 0x00, 0x01},
     {"1 1 1 1 1 1 1 1", "_ _ _ _ _ _ _ _"}},
    {"absolute run longer than the row",
     BI_RLE8,
     8,
     1,
     {0x00, 0x0A, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 0x00, 0x01},
     {"1 2 3 4 5 6 7 8"}},
    {"runs past the row's end, some of index 0, are stepped over to the next escape",
     BI_RLE8,
     4,
     2,
     {0x04, 0x01, 0x03, 0x00, 0x05, 0x00, 0x02, 0x07, 0x00, 0x00, 0x02, 0x02, 0x00, 0x01},
     {"1 1 1 1", "2 2 _ _"}},
    {"runs past the row's end up to a last odd byte",
     BI_RLE8,
     4,
     1,
     {0x04, 0x01, 0x03, 0x00, 0x05},
     {"1 1 1 1"}},
    {"absolute run past the row's end is consumed with its pad",
     BI_RLE8,
     2,
     2,
     {0x02, 0x01, 0x00, 0x03, 0x05, 0x06, 0x07, 0x00, 0x00, 0x00, 0x02, 0x02, 0x00, 0x01},
     {"1 1", "2 2"}},
    {"RLE4 absolute run cut at the row's end",
     BI_RLE4,
     4,
     2,
     {0x02, 0x11, 0x00, 0x05, 0x23, 0x45, 0x60, 0x00, 0x00, 0x00, 0x02, 0x77, 0x00, 0x01},
     {"1 1 2 3", "7 7 _ _"}},
    {"EOL on the last line ends decoding",
     BI_RLE8,
     8,
     1,
     {0x08, 0x01, 0x00, 0x00, 0x08, 0x02},
     {"1 1 1 1 1 1 1 1"}},
    {"RLE4 runs restart on the high nibble",
     BI_RLE4,
     8,
     2,
     {0x05, 0x12, 0x03, 0x34, 0x00, 0x00, 0x08, 0x55, 0x00, 0x01},
     {"1 2 1 2 1 3 4 3", "5 5 5 5 5 5 5 5"}},
    {"RLE4 absolute runs at odd x",
     BI_RLE4,
     8,
     1,
     {0x00, 0x05, 0x12, 0x34, 0x50, 0x00, 0x00, 0x03, 0x67, 0x80, 0x00, 0x01},
     {"1 2 3 4 5 6 7 8"}},
    {"RLE4 absolute 6 pixels with pad",
     BI_RLE4,
     8,
     1,
     {0x00, 0x06, 0x12, 0x34, 0x56, 0x00, 0x00, 0x01},
     {"1 2 3 4 5 6 _ _"}},
    {"RLE4 long run keeps alternating",
     BI_RLE4,
     8,
     1,
     {0x0B, 0x12, 0x00, 0x01},
     {"1 2 1 2 1 2 1 2"}},
    {"RLE4 delta",
     BI_RLE4,
     8,
     2,
     {0x02, 0x11, 0x00, 0x02, 0x02, 0x01, 0x02, 0x22, 0x00, 0x01},
     {"1 1 _ _ _ _ _ _", "_ _ _ _ 2 2 _ _"}},
};

TEST(RunLength, DecodesEachCaseIntoANewBitmap)
{
    // A true-colour target keeps the table's colours exact, which Lines needs to recover the
    // indexes.
    const TrueColorDc dc;
    for (const Case& c : kCases)
    {
        SCOPED_TRACE(c.name);
        Dib dib = MakeRle(c.compression, c.width, c.height, c.data);
        // The one case that sets a size gives 22 for 24 bytes of data, which hides the closing 00
        // 01 from the decoder.
        if (c.sizeImage)
            dib.Header().biSizeImage = c.sizeImage;
        const UniqueBitmap bitmap(dib.Create(dc.get()));
        // Reading back needs a bitmap, so a failed creation ends the test here instead of going on
        // to the next case.
        ASSERT_NE(bitmap, nullptr);
        EXPECT_EQ(Lines(ReadBack(bitmap.get(), c.width, c.height), c.width, c.height, RGB(0, 0, 0)),
                  c.lines);
    }
}

// The run count works out to 8421504 + 1000 = 8422504, and times 255 that is 2147738520 pixels,
// just above INT_MAX at 2147483647. The picture itself is only 2 x 2, so nearly all of them are
// clipped.
TEST(RunLength, ALineOfMillionsOfRunsKeepsItsColumnInTheRow)
{
    // 255-pixel runs enough to carry a column counted without bound past INT_MAX, then an end
    // of line and a delta from the row's end: the next line still starts at its left edge.
    constexpr std::size_t kRuns = (std::size_t{1} << 31) / 255 + 1000;
    const TrueColorDc dc;
    for (DWORD compression : {BI_RLE8, BI_RLE4})
    {
        SCOPED_TRACE(compression);
        const bool four = compression == BI_RLE4;
        // An RLE4 run alternates between the two nibbles of its byte, so the index is repeated in
        // both: 3 becomes 0x33. Both formats then draw the same picture.
        const auto index = [four](BYTE i) { return static_cast<BYTE>(four ? i * 0x11 : i); };
        std::vector<BYTE> data{0x01, index(1), 0xFF, index(2)};
        // Two bytes for the opening pixel and two for each long run; the loop below overwrites the
        // zeros this adds.
        data.resize(2 + 2 * kRuns);
        // The last copy is cut to what is missing: after 8388608 runs only 33896 more are copied.
        // A copy is never longer than the part already filled, so source and target don't overlap.
        for (std::size_t done = 1; done < kRuns; done *= 2) // the one run doubled up
            std::copy_n(data.begin() + 2, 2 * std::min(done, kRuns - done),
                        data.begin() + 2 + 2 * done);
        // End of line, two pixels of index 3, a delta of 255 to the right from the row's end, and
        // end of bitmap.
        data.insert(data.end(), {0x00, 0x00, 0x02, index(3), 0x00, 0x02, 0xFF, 0x00, 0x00, 0x01});
        Dib dib = MakeRle(compression, 2, 2, data);
        const UniqueBitmap bitmap(dib.Create(dc.get()));
        ASSERT_NE(bitmap, nullptr);
        // The parentheses around the vector keep the macro from splitting its braced list at the
        // comma.
        EXPECT_EQ(Lines(ReadBack(bitmap.get(), 2, 2), 2, 2, RGB(0, 0, 0)),
                  (std::vector<std::string>{"1 2", "3 3"}));
    }
}

TEST(RunLength, SetDIBitsKeepsSkippedPixels)
{
    // The starting colour is neither black nor a table entry, so a skipped pixel that was cleared
    // instead of kept would not print as "_".
    const UniqueBitmap bitmap(MakeBitmap(8, 3, std::vector<COLORREF>(24, RGB(0x12, 0x34, 0x56))));
    Dib dib = MakeRle(BI_RLE8, 8, 3, {0x02, 0x01, 0x00, 0x02, 0x03, 0x01, 0x02, 0x02, 0x00, 0x01});
    // The bitmap is not selected into this DC, since SetDIBits needs it free of any.
    const UniqueDc dc = MemoryDc();
    // All three lines are counted as set, although the stream writes nothing on the top one.
    EXPECT_EQ(SetDIBits(dc.get(), bitmap.get(), 0, 3, dib.Bits(), dib.Info(), DIB_RGB_COLORS), 3);
    EXPECT_EQ(Lines(ReadBack(bitmap.get(), 8, 3), 8, 3, RGB(0x12, 0x34, 0x56)),
              (std::vector<std::string>{"1 1 _ _ _ _ _ _", "_ _ _ _ _ 2 2 _", "_ _ _ _ _ _ _ _"}));
}

// The colour table follows the header at the distance the header's own size gives. A decoder that
// assumed 40 bytes would take later header fields for colours.
TEST(RunLength, LargerHeadersDecodeToo)
{
    const TrueColorDc dc;
    for (DWORD headerSize : {108u, 124u})
        for (DWORD compression : {BI_RLE8, BI_RLE4})
        {
            SCOPED_TRACE(testing::Message() << headerSize << " " << compression);
            // The same stream means different pixels by depth: 0x11 is index 17 at 8 bits, but two
            // nibbles of index 1 in RLE4. The run of eight fills the row either way.
            Dib dib = MakeRle(compression, 8, 1, {0x08, 0x11, 0x00, 0x01}, headerSize);
            const UniqueBitmap bitmap(dib.Create(dc.get()));
            ASSERT_NE(bitmap, nullptr);
            EXPECT_EQ(Lines(ReadBack(bitmap.get(), 8, 1), 8, 1, RGB(0, 0, 0)),
                      (std::vector<std::string>{compression == BI_RLE8 ? "17 17 17 17 17 17 17 17"
                                                                       : "1 1 1 1 1 1 1 1"}));
        }
}

} // namespace
