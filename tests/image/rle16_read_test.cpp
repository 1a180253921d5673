// ReadRle16File: the header and fixed colours it hands back, the pixels of its row records
// (runs, literals, end of row, short data, values carried over from the row above), and null
// with the caller's buffers untouched for every file it refuses, truncations included.
#include "dib_fixtures.h"
#include "dibapi.h"
#include "memory_file.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace
{

using namespace imagetest;

// Lowest byte first, whatever the host's byte order: 3 gives 03 00 00 00, and -1 cast to DWORD
// gives four bytes of FF.
std::vector<BYTE> Le32(DWORD value)
{
    return {static_cast<BYTE>(value), static_cast<BYTE>(value >> 8), static_cast<BYTE>(value >> 16),
            static_cast<BYTE>(value >> 24)};
}

// A file: the 12-byte header, then row records appended one by one.
struct Rle16File
{
    std::vector<BYTE> bytes;

    // Signed sizes let the cases write negative widths and heights, which are stored as their
    // two's complement bits.
    Rle16File(LONG width, LONG height, DWORD third = 0)
    {
        Append(Le32(static_cast<DWORD>(width)));
        Append(Le32(static_cast<DWORD>(height)));
        Append(Le32(third));
    }
    // Announces the true size of its data, so the record is well formed; an empty vector gives a
    // length of 0 and no data.
    Rle16File& Row(const std::vector<BYTE>& data)
    {
        return Record(static_cast<LONG>(data.size()), data);
    }
    // The length is written as given and need not match the data. Record(5, {0x83, 0x01})
    // announces five bytes and supplies two.
    Rle16File& Record(LONG length, const std::vector<BYTE>& data)
    {
        Append(Le32(static_cast<DWORD>(length)));
        Append(data);
        // Returning the object lets rows be chained on a temporary; reading bytes at the end of
        // the chain copies the vector before that temporary is destroyed.
        return *this;
    }
    void Append(const std::vector<BYTE>& part)
    {
        bytes.insert(bytes.end(), part.begin(), part.end());
    }
};

// The order is part of what is tested: the position of a colour is its 4-bit index in the file.
// The sixteen entries all differ, so a colour read back leads to a single index, such as pure red
// to 12, shown as C.
const COLORREF kFixed[16] = {
    RGB(0, 0, 0),       RGB(0, 0, 128),   RGB(0, 128, 0),   RGB(0, 128, 128),
    RGB(128, 0, 0),     RGB(128, 0, 128), RGB(128, 128, 0), RGB(192, 192, 192),
    RGB(128, 128, 128), RGB(0, 0, 255),   RGB(0, 255, 0),   RGB(0, 255, 255),
    RGB(255, 0, 0),     RGB(255, 0, 255), RGB(255, 255, 0), RGB(255, 255, 255),
};

// The picture's rows from the top, each pixel as the hexadecimal digit of its colour index.
std::vector<std::string> Rows(HBITMAP hBitmap)
{
    const Colors colors = ReadColors(hBitmap);
    std::vector<std::string> rows;
    for (int y = 0; y < colors.height; ++y)
    {
        std::string row;
        for (int x = 0; x < colors.width; ++x)
        {
            // The bitmap is compared by colour and not by stored index, so the platform may keep
            // its own colour order.
            const auto* found = std::find(std::begin(kFixed), std::end(kFixed), colors.At(x, y));
            // A colour outside the table becomes '?', which matches no expected row and so shows
            // up in the failure message.
            row += found == std::end(kFixed) ? '?' : "0123456789ABCDEF"[found - kFixed];
        }
        rows.push_back(row);
    }
    return rows;
}

// The caller's buffers, filled with a pattern the reader never writes.
struct Outputs
{
    BITMAPINFOHEADER header;
    RGBQUAD colors[16];
    // The fill is the same each time, so Untouched can compare with a newly made object. It also
    // sets biSize to 0xABABABAB, which is not the 40 of a written header.
    Outputs()
    {
        std::memset(&header, 0xAB, sizeof header);
        std::memset(colors, 0xAB, sizeof colors);
    }
    // Compares every byte of both buffers, so a single field written before a refusal is enough to
    // make it false.
    bool Untouched() const
    {
        const Outputs fresh;
        return std::memcmp(&header, &fresh.header, sizeof header) == 0 &&
               std::memcmp(colors, fresh.colors, sizeof colors) == 0;
    }
};

struct Result
{
    // Owns the handle, so a loaded picture is deleted with the Result even when an assertion
    // leaves the test early.
    UniqueBitmap bitmap;
    Outputs outputs;
    // How far into the file the reader got, copied out because the file does not outlive Load.
    size_t position = 0;
};

// Does not catch exceptions, so a test that expects one has to call the reader directly.
Result Load(const std::vector<BYTE>& bytes, CPalette* pPalette = nullptr)
{
    CMemoryFile file(bytes);
    Result result;
    result.bitmap.reset(
        ReadRle16File(pPalette, &file, &result.outputs.header, result.outputs.colors));
    result.position = file.m_nPosition;
    return result;
}

// In the first record 0x83 is 0x80 plus a count of 3, so colour 12 fills the row, and 0 ends it.
// In the second, 2 announces a literal of two bytes, 1 and 2, and the third pixel keeps the 12 of
// the row above.
std::vector<BYTE> WorkedExample()
{
    return Rle16File(3, 2).Row({0x83, 0x0C, 0x00}).Row({0x02, 0x01, 0x02}).bytes;
}

TEST(ReadRle16File, WorkedExample)
{
    const Result result = Load(WorkedExample());
    ASSERT_TRUE(result.bitmap);
    EXPECT_EQ(Rows(result.bitmap.get()), (std::vector<std::string>{"CCC", "12C"}));

    const BITMAPINFOHEADER& h = result.outputs.header;
    // The height is positive, so the rows are stored bottom up, and the image size and colour
    // count are left at 0.
    const BITMAPINFOHEADER expected{40, 3, 2, 1, 4, BI_RGB, 0, 0, 0, 0, 0};
    EXPECT_EQ(std::memcmp(&h, &expected, sizeof h), 0);
    for (int i = 0; i < 16; ++i)
    {
        const RGBQUAD& c = result.outputs.colors[i];
        EXPECT_EQ(RGB(c.rgbRed, c.rgbGreen, c.rgbBlue), kFixed[i]) << "colour " << i;
        EXPECT_EQ(c.rgbReserved, 0) << "colour " << i;
    }

    // Read back at 4 bits (in the platform's own colour order, mapped back to the file's), the
    // pixel area comes back byte for byte.
    struct
    {
        // BITMAPINFO declares a single colour, but GetDIBits fills a table of sixteen at 4 bits.
        // The array directly behind the header gives it the room.
        BITMAPINFOHEADER header{40, 3, 2, 1, 4, BI_RGB, 0, 0, 0, 0, 0};
        RGBQUAD colors[16]{};
    } info;
    // Three pixels of 4 bits take 12 bits, which are padded to 4 bytes a row, so two rows need 8.
    BYTE bits[8]{};
    const HDC hDC = ::CreateCompatibleDC(nullptr);
    EXPECT_EQ(::GetDIBits(hDC, result.bitmap.get(), 0, 2, bits,
                          reinterpret_cast<BITMAPINFO*>(&info), DIB_RGB_COLORS),
              2);
    ::DeleteDC(hDC);
    // Goes from the index GetDIBits used to its colour, and from that colour to the file's index,
    // so the comparison below does not depend on the platform's order.
    const auto fileIndex = [&](int platformIndex)
    {
        const RGBQUAD& c = info.colors[platformIndex];
        const COLORREF color = RGB(c.rgbRed, c.rgbGreen, c.rgbBlue);
        return static_cast<BYTE>(std::find(std::begin(kFixed), std::end(kFixed), color) - kFixed);
    };
    std::vector<BYTE> area;
    // The left pixel of each pair is in the high half of the byte. Padding goes through the same
    // mapping, and black is index 0 in the file's order.
    for (const BYTE b : bits)
        area.push_back(static_cast<BYTE>(fileIndex(b >> 4) << 4 | fileIndex(b & 0xF)));
    // The bottom row comes first: 12C gives 12 C0, then CCC gives CC C0, each followed by two
    // padding bytes.
    EXPECT_EQ(area, (std::vector<BYTE>{0x12, 0xC0, 0x00, 0x00, 0xCC, 0xC0, 0x00, 0x00}));
}

struct Case
{
    const char* name;
    std::vector<BYTE> file;
    std::vector<std::string> rows; // from the top; empty: the file is refused
};

// A control byte above 0x80 repeats the next byte as often as its low seven bits say, a smaller
// nonzero one announces a literal, and 0 ends the row. Pixels a record does not reach keep the row
// above: 82 01 after a row of 6s gives 116. Values are joined in pairs without masking: 1F and 02
// give F2, since the high bit of 1F falls off the byte, and 01 and 12 give 10 | 12, which is 12.
const Case kCases[] = {
    {"an empty record gives colour 0 first, then repeats the row above",
     Rle16File(3, 3).Row({}).Row({0x83, 0x05}).Row({}).bytes,
     {"000", "555", "555"}},
    {"end of row ends the data; the next record starts after all its bytes",
     Rle16File(3, 2).Row({0x83, 0x07, 0x00, 0x83, 0x09}).Row({0x83, 0x0A}).bytes,
     {"777", "AAA"}},
    {"0x80 takes two bytes and gives no value",
     Rle16File(3, 1).Row({0x80, 0x05, 0x83, 0x02}).bytes,
     {"222"}},
    {"a run whose control byte ends the data gives zeros",
     Rle16File(3, 2).Row({0x83, 0x0C}).Row({0x83}).bytes,
     {"CCC", "000"}},
    {"a literal longer than the data gives its bytes, then zeros",
     Rle16File(6, 2).Row({0x86, 0x0F}).Row({0x05, 0x01, 0x02}).bytes,
     {"FFFFFF", "12000F"}},
    {"a literal lacking more than the ten zero bytes reads zeros for all of them",
     Rle16File(14, 2).Row({0x8E, 0x09}).Row({0x0D, 0x04}).bytes,
     {"99999999999999", "40000000000009"}},
    {"values past the row buffer are dropped",
     Rle16File(3, 2).Row({0xFF, 0x06}).Row({0x82, 0x01}).bytes,
     {"666", "116"}},
    {"values above 15 are packed unmasked",
     Rle16File(4, 1).Row({0x04, 0x1F, 0x02, 0x01, 0x12}).bytes,
     {"F212"}},
    {"a long run from an odd position fills to its end exactly",
     Rle16File(24, 1).Row({0x03, 0x01, 0x02, 0x03, 0x94, 0x0D, 0x81, 0x05}).bytes,
     {"123DDDDDDDDDDDDDDDDDDDD5"}},
    {"width 9 takes rows of 8 bytes",
     Rle16File(9, 2).Row({0x89, 0x0E}).Row({0x03, 0x01, 0x02, 0x03, 0x86, 0x0B}).bytes,
     {"EEEEEEEEE", "123BBBBBB"}},
    {"the third header field is not looked at",
     Rle16File(1, 1, 0xDEADBEEF).Row({0x81, 0x03}).bytes,
     {"3"}},
    {"an empty file", {}, {}},
    {"fewer than 12 header bytes", std::vector<BYTE>(11, 1), {}},
    {"height 2 with one row record", Rle16File(3, 2).Row({0x83, 0x01}).bytes, {}},
    {"a negative row length", Rle16File(3, 1).Record(-1, {0x83, 0x01}).bytes, {}},
    {"a row's data cut short", Rle16File(3, 1).Record(5, {0x83, 0x01}).bytes, {}},
    {"width 0", Rle16File(0, 1).Row({}).bytes, {}},
    {"height 0", Rle16File(1, 0).bytes, {}},
    {"a negative width", Rle16File(-3, 1).Row({0x83, 0x01}).bytes, {}},
    {"a negative height", Rle16File(3, -1).Row({0x83, 0x01}).bytes, {}},
    {"blocks beyond 32 bits", Rle16File(0x10000, 0x10000).Row({}).bytes, {}},
};

TEST(ReadRle16File, Cases)
{
    for (const Case& c : kCases)
    {
        SCOPED_TRACE(c.name);
        const Result result = Load(c.file);
        // A refused file has no expected rows, so the buffers are checked instead and the size
        // checks below, which read rows[0], are skipped.
        if (c.rows.empty())
        {
            EXPECT_FALSE(result.bitmap);
            EXPECT_TRUE(result.outputs.Untouched());
            continue;
        }
        ASSERT_TRUE(result.bitmap);
        EXPECT_EQ(Rows(result.bitmap.get()), c.rows);
        // The sizes come from the expected text, so a case states its width and height just once.
        EXPECT_EQ(result.outputs.header.biWidth, static_cast<LONG>(c.rows[0].size()));
        EXPECT_EQ(result.outputs.header.biHeight, static_cast<LONG>(c.rows.size()));
    }
}

TEST(ReadRle16File, EveryCutFailsWithOutputsUntouched)
{
    // The file is 38 bytes long: 12 of header, then records of 6, 10 and 10 bytes with their
    // lengths. The second row is a literal of 3 and 4 and a run of three 5s.
    const std::vector<BYTE> file = Rle16File(5, 3)
                                       .Row({0x85, 0x01})
                                       .Row({0x02, 0x03, 0x04, 0x83, 0x05, 0x00})
                                       .Row({0x05, 0x06, 0x07, 0x08, 0x09, 0x0A})
                                       .bytes;
    // Starts with an empty file and ends one byte short, so the cuts fall inside the header, the
    // lengths and the data as well as between records.
    for (size_t length = 0; length < file.size(); ++length)
    {
        const Result result = Load({file.begin(), file.begin() + static_cast<long>(length)});
        EXPECT_FALSE(result.bitmap) << "cut at " << length;
        EXPECT_TRUE(result.outputs.Untouched()) << "cut at " << length;
    }
    // The uncut file must load, which shows that the refusals above came from the cuts and not
    // from the data.
    const Result whole = Load(file);
    ASSERT_TRUE(whole.bitmap);
    EXPECT_EQ(Rows(whole.bitmap.get()), (std::vector<std::string>{"11111", "34555", "6789A"}));
}

TEST(ReadRle16File, StopsJustPastTheLastRecord)
{
    std::vector<BYTE> file = WorkedExample();
    const size_t end = file.size();
    // The four FF bytes would read as a record length of -1, so a reader that went on past the
    // second record would meet a length it has to refuse.
    file.insert(file.end(), {0xFF, 0xFF, 0xFF, 0xFF, 0x42});
    const Result result = Load(file);
    ASSERT_TRUE(result.bitmap);
    EXPECT_EQ(result.position, end);
}

TEST(ReadRle16File, WithAPaletteGivesTheSamePixels)
{
    CPalette palette;
    // The palette's one colour does not occur in the picture, so any pixel drawn from it would
    // show as '?'.
    LOGPALETTE log{0x300, 1, {{0x12, 0x34, 0x56, 0}}};
    ASSERT_TRUE(palette.CreatePalette(&log));
    const Result result = Load(WorkedExample(), &palette);
    ASSERT_TRUE(result.bitmap);
    EXPECT_EQ(Rows(result.bitmap.get()), (std::vector<std::string>{"CCC", "12C"}));
}

TEST(ReadRle16File, AFileExceptionPassesThrough)
{
    // The worked example holds a header and two records of a length and data. Reaching call 5
    // takes at least five reads, and the buffers must still be untouched then.
    for (const int call : {1, 2, 3, 5})
    {
        CMemoryFile file(WorkedExample());
        file.FailCall(call, CMemoryFile::Failure::FileException);
        Outputs outputs;
        CFileException* pCaught = nullptr;
        try
        {
            ReadRle16File(nullptr, &file, &outputs.header, outputs.colors);
        }
        catch (CFileException* e)
        {
            // The pointer is kept so the checks can run outside the handler; the object must be
            // deleted after m_cause has been read.
            pCaught = e;
        }
        ASSERT_NE(pCaught, nullptr) << "read " << call;
        EXPECT_EQ(pCaught->m_cause, CFileException::hardIO);
        pCaught->Delete();
        EXPECT_TRUE(outputs.Untouched());
    }
}

} // namespace
