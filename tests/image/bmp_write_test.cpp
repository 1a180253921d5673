// WriteBmpFile through the Win32 API alone: the fields it writes for the worked cases, the two
// writes and their sizes, the caller's record afterwards, every depth read back through
// ReadBmpFile, and the exceptions it passes on. Run-length writing is tested on POSIX only
// (bmp_write_posix_test.cpp): Wine's GetDIBits produces no run-length data.
#include "dib_fixtures.h"
#include "dibapi.h"
#include "memory_file.h"

#include <gtest/gtest.h>

#include <cstring>
#include <stdexcept>
#include <string>

namespace
{

using namespace imagetest;

COLORREF Tile(int x, int y)
{
    // The 8-bit pattern serves bitmaps of any depth here, because the tests that use it check
    // sizes and fields and do not compare colours.
    return Survivor(8, x, y);
}

BITMAPINFO Record(WORD bitCount, DWORD clrUsed = 0)
{
    BITMAPINFO bmi{};
    bmi.bmiHeader = {40, 0, 0, 1, bitCount, BI_RGB, 0, 0, 0, clrUsed, 0};
    return bmi;
}

// The test fills in the record; Write fills in the rest. The two headers stay zero when the file
// is too short to contain them.
struct Written
{
    BOOL ok = FALSE;
    BITMAPINFO record{};
    CMemoryFile file;
    BITMAPFILEHEADER fileHeader{};
    BITMAPINFOHEADER header{};

    // There is no range check, so callers must know the file is long enough, as Write does before
    // it copies the headers.
    const BYTE* At(size_t offset) const { return file.m_data.data() + offset; }
};

// The result is filled in place instead of being returned, so a test can still look at the record
// and the file after the writer has thrown.
void Write(Written& out, HBITMAP hBitmap, int width, int height, BOOL compress = FALSE,
           CPalette* pPalette = nullptr)
{
    RGBQUAD colors[256];
    // Each entry is different: blue counts up from 0 while green counts down from 255. The
    // reserved byte is deliberately not 0.
    for (int i = 0; i < 256; ++i)
        colors[i] = {static_cast<BYTE>(i), static_cast<BYTE>(255 - i), 0x40, 0x99};
    out.ok =
        WriteBmpFile(pPalette, &out.file, &out.record, colors, hBitmap, compress, width, height);
    // 14 bytes of file header and 40 of information header; a refused write leaves nothing to
    // copy.
    if (out.file.m_data.size() >= 54)
    {
        std::memcpy(&out.fileHeader, out.At(0), sizeof out.fileHeader);
        std::memcpy(&out.header, out.At(14), sizeof out.header);
    }
}

struct WorkedCase
{
    const char* name;
    WORD bitCount;
    DWORD clrUsed;
    int width;
    int height;
    // 54 bytes of headers plus 4 for each colour written: 2 colours give 62, 16 give 118 and 256
    // give 1078.
    DWORD offBits;
    // Rows are padded to 4 bytes. At 24 bits 10 pixels are 30 bytes, padded to 32, and three rows
    // make 96; a single 1-bit pixel still takes 4.
    DWORD sizeImage;
    DWORD writtenClrUsed; // the file's biClrUsed
};

// A count shorter than the table the pixel indexes refer to (the platform's whole table) is
// written as that table, biClrUsed 0.
const WorkedCase kWorked[] = {
    {"24-bit 10 x 3", 24, 0, 10, 3, 54, 96, 0},
    {"1-bit 1 x 1", 1, 0, 1, 1, 62, 4, 0},
    {"8-bit, biClrUsed 0", 8, 0, 5, 2, 1078, 16, 0},
    {"8-bit, biClrUsed 16", 8, 16, 5, 2, 1078, 16, 0},
    {"4-bit 7 x 2", 4, 0, 7, 2, 118, 8, 0},
    {"16-bit 3 x 2", 16, 0, 3, 2, 54, 16, 0},
    {"16-bit, biClrUsed 2", 16, 2, 3, 2, 62, 16, 2},
    {"32-bit 3 x 2", 32, 0, 3, 2, 54, 24, 0},
};

TEST(WriteBmpFile, WorkedCases)
{
    for (const WorkedCase& c : kWorked)
    {
        SCOPED_TRACE(c.name);
        const UniqueBitmap bitmap(MakeBitmap(c.width, c.height, Tile));
        Written w;
        w.record = Record(c.bitCount, c.clrUsed);
        // A value no case would compute. The file must carry the true size while the caller's
        // record keeps 777, which shows that the writer works on its own copy.
        w.record.bmiHeader.biSizeImage = 777;
        w.record.bmiColors[0] = {1, 2, 3, 4};
        Write(w, bitmap.get(), c.width, c.height);
        ASSERT_TRUE(w.ok);

        // Packed fields, copied out before comparing.
        const WORD type = w.fileHeader.bfType;
        const DWORD size = w.fileHeader.bfSize;
        const DWORD offBits = w.fileHeader.bfOffBits;
        const DWORD reserved = w.fileHeader.bfReserved1 | w.fileHeader.bfReserved2;
        // The letters BM: stored low byte first, 0x42 is B and 0x4D is M.
        EXPECT_EQ(type, 0x4D42);
        EXPECT_EQ(offBits, c.offBits);
        EXPECT_EQ(size, c.offBits + c.sizeImage);
        EXPECT_EQ(reserved, 0u);
        EXPECT_EQ(w.file.m_data.size(), size) << "bfSize is what was written";
        // Exactly two writes: the file header, then headers, colours and pixels in one piece. For
        // the 24-bit 10 x 3 case that is 14 and 136 bytes.
        EXPECT_EQ(w.file.m_writes, (std::vector<UINT>{14, size - 14}));

        const BITMAPINFOHEADER& h = w.header;
        EXPECT_EQ(h.biSize, 40u);
        EXPECT_EQ(h.biWidth, c.width);
        EXPECT_EQ(h.biHeight, c.height);
        EXPECT_EQ(h.biBitCount, c.bitCount);
        EXPECT_EQ(h.biCompression, static_cast<DWORD>(BI_RGB));
        EXPECT_EQ(h.biSizeImage, c.sizeImage);
        EXPECT_EQ(h.biClrUsed, c.writtenClrUsed) << "put back after the bits call";

        // The caller's record: width, height and compression set, the rest as it was.
        EXPECT_EQ(w.record.bmiHeader.biWidth, c.width);
        EXPECT_EQ(w.record.bmiHeader.biHeight, c.height);
        EXPECT_EQ(w.record.bmiHeader.biCompression, static_cast<DWORD>(BI_RGB));
        EXPECT_EQ(w.record.bmiHeader.biSizeImage, 777u);
        EXPECT_EQ(w.record.bmiHeader.biClrUsed, c.clrUsed);
        EXPECT_EQ(w.record.bmiColors[0].rgbReserved, 4);

        EXPECT_EQ(DecodeBmpFile(w.file.m_data).width, c.width);
    }
}

// What the writer wrote, read back through ReadBmpFile.
HBITMAP ReadBack(const std::vector<BYTE>& file, BITMAPINFO& bmi)
{
    CMemoryFile in(file);
    RGBQUAD colors[256]{};
    CString message;
    // The bitmap belongs to the caller, and the tests wrap it in a UniqueBitmap at once. The
    // colours and the message are dropped.
    return ReadBmpFile(nullptr, &in, &bmi, colors, &message, TRUE);
}

TEST(WriteBmpFile, RoundTripsThroughTheReaderAtEveryDepth)
{
    // The source is the same 5 rows high for both signs. A height of -5 asks for a top-down file,
    // which must keep its sign in the header and still show the same picture.
    for (const WORD bitCount : {1, 4, 8, 16, 24, 32})
        for (const int height : {5, -5})
        {
            SCOPED_TRACE(std::to_string(bitCount) + " bits, height " + std::to_string(height));
            // Thirteen pixels do not fill whole 4-byte units at 1, 4, 8, 16 or 24 bits, so those
            // rows are padded and a wrong row length would shift the picture.
            const UniqueBitmap source(
                MakeBitmap(13, 5, [bitCount](int x, int y) { return Survivor(bitCount, x, y); }));
            Written w;
            w.record = Record(bitCount);
            Write(w, source.get(), 13, height);
            ASSERT_TRUE(w.ok);
            BITMAPINFO bmi{};
            const UniqueBitmap back(ReadBack(w.file.m_data, bmi));
            ASSERT_TRUE(back);
            EXPECT_EQ(bmi.bmiHeader.biBitCount, bitCount);
            EXPECT_EQ(bmi.bmiHeader.biHeight, height);
            EXPECT_EQ(ReadColors(back.get()), ReadColors(source.get()));
        }
}

TEST(WriteBmpFile, AShortColourCountStillDecodesToTheBitmapsPixels)
{
    // Each count is smaller than the bit count allows: 16 and 2 out of 256, 4 out of 16, 1 out of
    // 2. If only that many colours were written, pixels with higher indexes would have no entry to
    // refer to.
    for (const auto& [bitCount, clrUsed] : {std::pair<WORD, DWORD>{8, 16}, {8, 2}, {4, 4}, {1, 1}})
    {
        SCOPED_TRACE(std::to_string(bitCount) + " bits, biClrUsed " + std::to_string(clrUsed));
        const UniqueBitmap source(
            MakeBitmap(13, 5, [bitCount](int x, int y) { return Survivor(bitCount, x, y); }));
        Written w;
        w.record = Record(bitCount, clrUsed);
        Write(w, source.get(), 13, 5);
        ASSERT_TRUE(w.ok);
        BITMAPINFO bmi{};
        const UniqueBitmap back(ReadBack(w.file.m_data, bmi));
        ASSERT_TRUE(back);
        EXPECT_EQ(ReadColors(back.get()), ReadColors(source.get()));
    }
}

TEST(WriteBmpFile, ANullBitmapWritesNothing)
{
    Written w;
    w.record = Record(24);
    // The whole record is compared, so not even width and height, given as 4 x 4 in the call, may
    // be stored in it.
    const BITMAPINFO before = w.record;
    Write(w, nullptr, 4, 4);
    EXPECT_FALSE(w.ok);
    EXPECT_TRUE(w.file.m_data.empty());
    EXPECT_EQ(std::memcmp(&w.record, &before, sizeof before), 0);
}

TEST(WriteBmpFile, RefusesWhatItCannotFetch)
{
    struct Refused
    {
        const char* name;
        BITMAPINFO record;
        int width;
        int height;
    };
    BITMAPINFO longHeader = Record(24);
    longHeader.bmiHeader.biSize = 124;
    // In the last case one row alone is 0x40000000 * 4 = 2^32 bytes, which becomes 0 in 32 bits;
    // the size has to be found too large before anything is allocated from it.
    const Refused refused[] = {
        {"a bit count of 2", Record(2), 4, 4},
        {"width 0", Record(24), 0, 4},
        {"height 0", Record(24), 4, 0},
        {"a header other than 40 bytes", longHeader, 4, 4},
        {"sizes beyond 32 bits", Record(32), 0x40000000, 0x40000000},
    };
    // A valid bitmap throughout, so the refusal can only come from the record or the sizes.
    const UniqueBitmap bitmap(MakeBitmap(4, 4, Tile));
    for (const Refused& r : refused)
    {
        SCOPED_TRACE(r.name);
        Written w;
        w.record = r.record;
        Write(w, bitmap.get(), r.width, r.height);
        EXPECT_FALSE(w.ok);
        EXPECT_TRUE(w.file.m_data.empty());
    }
}

TEST(WriteBmpFile, AFileExceptionReachesTheCallerUnchanged)
{
    const UniqueBitmap bitmap(MakeBitmap(4, 2, Tile));
    // Failing write 1 leaves the file empty; failing write 2 leaves the 14-byte file header
    // behind.
    for (const int failing : {1, 2})
    {
        SCOPED_TRACE("write " + std::to_string(failing));
        Written w;
        w.record = Record(24);
        w.file.FailCall(failing, CMemoryFile::Failure::FileException);
        CFileException* pCaught = nullptr;
        try
        {
            Write(w, bitmap.get(), 4, 2);
        }
        catch (CFileException* e)
        {
            pCaught = e;
        }
        // Must be fatal, because the lines after it use the pointer.
        ASSERT_NE(pCaught, nullptr);
        // The cause is read before Delete, which frees the exception.
        EXPECT_EQ(pCaught->m_cause, CFileException::hardIO);
        pCaught->Delete();
        // What the first write put there stays.
        EXPECT_EQ(w.file.m_data.size(), failing == 1 ? 0u : 14u);
        EXPECT_EQ(w.record.bmiHeader.biCompression, static_cast<DWORD>(BI_RGB));
    }
}

TEST(WriteBmpFile, OtherExceptionsPassThroughToo)
{
    const UniqueBitmap bitmap(MakeBitmap(4, 2, Tile));
    Written w;
    w.record = Record(24);
    // The second write fails, this time with a standard exception that is not an MFC type, so a
    // handler meant for file exceptions alone would not see it.
    w.file.FailCall(2, CMemoryFile::Failure::Other);
    EXPECT_THROW(Write(w, bitmap.get(), 4, 2), std::runtime_error);
}

} // namespace
