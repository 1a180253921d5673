// ReadBmpFile through the Win32 API alone (these run on Windows too): every refusal with what
// it leaves in the caller's buffers, the colour tables and bits it finds, and files cut short.
#include "bmp_files.h"

namespace
{

using namespace bmptest;

// These texts are compared in full, so changing a word in the reader's messages means changing it
// here as well.
constexpr LPCTSTR szNoFileHeader = _T("File do not contain bitmap header.");
constexpr LPCTSTR szInvalidHeader = _T("Invalid header in file.");
constexpr LPCTSTR szNotCreated = _T("Error creating Bitmap, incompatible format.");
constexpr LPCTSTR szNoInfoHeader = _T("The file is too short for a bitmap information header.");
constexpr LPCTSTR szTooManyColors = _T("The bitmap's colour table has more than 256 entries.");
constexpr LPCTSTR szTruncated =
    _T("The file is too short for the colour table and pixels its header announces.");
constexpr LPCTSTR szUnendedRunLength =
    _T("The run-length pixel data does not end within the file.");
constexpr LPCTSTR szRunLengthTooLarge = _T("The run-length picture is larger than can be read.");

// An 8 x 2 run-length file: line 0 a run of 8, end of line, line 1 a run of 8, end of bitmap.
Bmp RunLength8()
{
    Bmp bmp;
    bmp.width = 8;
    bmp.height = 2;
    bmp.compression = BI_RLE8;
    bmp.clrUsed = 4;
    bmp.colors = IndexColors(4);
    bmp.bits = {8, 1, 0, 0, 8, 2, 0, 1};
    return bmp;
}

// Header buffer and colour table are filled together or not at all, so one value describes both.
// Header does not imply success: some refusals come only after the copy.
enum class Copied
{
    Nothing, // header buffer and colour table untouched
    Header,  // both written
};

TEST(BmpRead, OutcomesAndWhatTheyLeave)
{
    struct Case
    {
        const char* name;
        Bytes file;
        LPCTSTR message; // null: success
        Copied copied;
    };
    Bmp swapped = EightBit(3, 2);
    swapped.signature[0] = 'M';
    swapped.signature[1] = 'B';
    // The file really carries 257 entries, so it is the count that gets refused and not a missing
    // part of the table.
    Bmp tooManyColors = EightBit(3, 2);
    tooManyColors.clrUsed = 257;
    tooManyColors.colors = IndexColors(257);
    // Two rows of three 8-bit pixels, each padded to 4 bytes, make 8 bytes; this leaves 7.
    Bmp shortRows = EightBit(3, 2);
    shortRows.bits.pop_back();
    Bmp unended = RunLength8();
    unended.bits.resize(6);      // the end of bitmap is cut off
    Bmp zeroRuns = RunLength8(); // runs of index 0: their second bytes are not escapes
    // Read in pairs: run of 8, run of 3, end of line, run of 8, end of bitmap. A scan that slipped
    // by one byte would meet 0, 3 and take it for an escape with three literal pixels.
    zeroRuns.bits = {8, 0, 3, 0, 0, 0, 8, 0, 0, 1};
    Bmp oddEnd = RunLength8();
    // In pairs this is a run of 8, an end of line and a run of 3; the final 5 has no second byte.
    // A scan must neither read past it nor take it for an end.
    oddEnd.bits = {8, 0, 0, 0, 3, 0, 5}; // runs, and a last lone byte
    Bmp rleHuge = RunLength8();
    // 4097 x 4096 is 16,781,312 pixels, one column more than the 4096 x 4096 = 16,777,216 of the
    // next file, which must be accepted. The pair pins the limit from both sides.
    rleHuge.width = 4097; // a few bytes announce 4097 x 4096 pixels
    rleHuge.height = 4096;
    Bmp rleLargest = RunLength8();
    rleLargest.width = 4096;
    rleLargest.height = 4096;
    Bmp rleTopDown = RunLength8();
    rleTopDown.height = -2; // run-length data is bottom-up only
    // The longer headers get the same text as a wrong signature, but later: by then the header and
    // colours have been copied to the caller.
    Bmp v4 = EightBit(3, 2);
    v4.infoSize = 108;
    Bmp v5 = EightBit(3, 2, 256);
    v5.infoSize = 124;
    Bmp rleV4 = RunLength8();
    rleV4.infoSize = 108;
    // A complete file from which the short cases take their beginnings: 13 bytes is one less than
    // the file header, 14 is exactly the file header, and 53 is 14 + 39, one byte less than a
    // 40-byte information header needs.
    const Bytes headerOnly = EightBit(3, 2).File();

    const Case cases[] = {
        {"empty", {}, szNoFileHeader, Copied::Nothing},
        {"13 bytes", Bytes(headerOnly.begin(), headerOnly.begin() + 13), szNoFileHeader,
         Copied::Nothing},
        {"MB", swapped.File(), szInvalidHeader, Copied::Nothing},
        {"file header only", Bytes(headerOnly.begin(), headerOnly.begin() + 14), szNoInfoHeader,
         Copied::Nothing},
        {"39 bytes of info header", Bytes(headerOnly.begin(), headerOnly.begin() + 53),
         szNoInfoHeader, Copied::Nothing},
        {"257 colours", tooManyColors.File(), szTooManyColors, Copied::Nothing},
        {"a byte short", shortRows.File(), szTruncated, Copied::Nothing},
        {"run-length without its end", unended.File(), szUnendedRunLength, Copied::Nothing},
        {"run-length of index 0", zeroRuns.File(), nullptr, Copied::Header},
        {"run-length ending on a lone byte", oddEnd.File(), szUnendedRunLength, Copied::Nothing},
        {"run-length too large", rleHuge.File(), szRunLengthTooLarge, Copied::Nothing},
        {"run-length at the largest", rleLargest.File(), nullptr, Copied::Header},
        {"108-byte header", v4.File(), szInvalidHeader, Copied::Header},
        {"124-byte header", v5.File(), szInvalidHeader, Copied::Header},
        {"108-byte header, run-length", rleV4.File(), szInvalidHeader, Copied::Header},
        {"top-down run-length", rleTopDown.File(), szNotCreated, Copied::Header},
        {"8-bit", EightBit(3, 2).File(), nullptr, Copied::Header},
        {"run-length", RunLength8().File(), nullptr, Copied::Header},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // A fresh Reading for each case, because the untouched checks rely on the marks it starts
        // with.
        Reading reading;
        Read(c.file, reading);
        EXPECT_EQ(reading.bitmap != nullptr, c.message == nullptr);
        // On success the message must still be the "before" it started with; on refusal it must be
        // the whole expected text.
        EXPECT_TRUE(reading.message == (c.message != nullptr ? c.message : _T("before")))
            << Narrow(reading.message);
        if (c.copied == Copied::Nothing)
        {
            EXPECT_TRUE(reading.HeaderUntouched());
            EXPECT_TRUE(reading.ColorsUntouchedFrom(0));
            continue;
        }
        // The header buffer holds the 44 bytes after the file header; the colour table the
        // entries counted from them, read from 40 bytes in, reserved bytes kept.
        EXPECT_EQ(std::memcmp(&reading.header, c.file.data() + 14, sizeof(BITMAPINFO)), 0);
        // Counted from the header the reader handed back, as a caller would do it, and not from
        // the Bmp the file was built from.
        const DWORD count = GetBmpColorCount(reading.header);
        for (DWORD i = 0; i < count; ++i)
        {
            // Entry i lies at 54 + 4 * i in the file: entry 0 at 54, entry 3 at 66. The bytes are
            // stored blue, green, red, reserved.
            const BYTE* entry = c.file.data() + 14 + 40 + 4 * i;
            EXPECT_EQ(reading.colors[i].rgbBlue, entry[0]) << i;
            EXPECT_EQ(reading.colors[i].rgbGreen, entry[1]) << i;
            EXPECT_EQ(reading.colors[i].rgbRed, entry[2]) << i;
            EXPECT_EQ(reading.colors[i].rgbReserved, 0xFF) << i;
        }
        // Entries past the count must keep their first contents, so the reader may not clear or
        // fill the rest of the caller's table.
        EXPECT_TRUE(reading.ColorsUntouchedFrom(count));
    }
}

TEST(BmpRead, DepthMessageIsOneTextOfThreeSentences)
{
    // 24 bits of run-length data are deeper than any display counts.
    Bmp deep = RunLength8();
    deep.bitCount = 32;
    Reading reading;
    Read(deep.File(), reading);
    EXPECT_EQ(reading.bitmap, nullptr);
    // Comparing the whole text also checks the joins between the sentences, where a missing space
    // would be easy to overlook.
    EXPECT_TRUE(reading.message ==
                _T("The BMP was compressed in a 256 color system, and this system supports only ")
                _T("16 colors. Change Windows Setup or save the file in the original system ")
                _T("without compression."));
    EXPECT_TRUE(reading.HeaderUntouched());
}

TEST(BmpRead, EightBitWithSixteenColoursTakesItsBitsAfterThem)
{
    // Sixteen colours where 8 bits could index 256: a reader that assumed a full table would look
    // for the pixels at 1078, far beyond the end of this file.
    const Bmp bmp = EightBit(5, 3, 16);
    const Bytes file = bmp.File();
    // 14 + 40 + 16 * 4 = 118 bytes come before the pixels, and each row of 5 is padded to 8, so
    // the file has 142 bytes.
    ASSERT_EQ(file.size(), 118u + 8 * 3);
    Reading reading;
    Read(file, reading);
    ASSERT_NE(reading.bitmap, nullptr);
    EXPECT_TRUE(reading.ColorsUntouchedFrom(16));
    const Pixels pixels = ReadBack(reading.bitmap);
    ASSERT_EQ(pixels.width, 5);
    ASSERT_EQ(pixels.height, 3);
    // The index grows by 1 to the right and by 2 downwards, so a mirrored, flipped or shifted
    // picture gives other colours. At 4, 2 it is 4 + 2 * 2 = 8.
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 5; ++x)
            EXPECT_EQ(pixels.At(x, y), IndexColor((x + 2 * y) % 16)) << x << ", " << y;
}

TEST(BmpRead, TrueColourFilesCopyNoColoursAndShowTheirBitsInTheColourSlot)
{
    for (WORD bitCount : {WORD{24}, WORD{32}})
    {
        SCOPED_TRACE(bitCount);
        Bmp bmp;
        bmp.bitCount = bitCount;
        bmp.width = 2;
        bmp.height = 1;
        // The same two pixels in both depths. At 24 bits they take 6 bytes and 2 of padding; at 32
        // bits each has a fourth byte and the row needs no padding.
        bmp.bits = bitCount == 24 ? Bytes{0x10, 0x20, 0x30, 0x40, 0x50, 0x60, 0, 0}
                                  : Bytes{0x10, 0x20, 0x30, 0, 0x40, 0x50, 0x60, 0};
        Reading reading;
        Read(bmp.File(), reading);
        ASSERT_NE(reading.bitmap, nullptr);
        EXPECT_TRUE(reading.ColorsUntouchedFrom(0));
        // BITMAPINFO ends in one colour slot, filled from the bytes 40 to 43 of what follows the
        // file header. Without a colour table these are already pixels: 0x10, 0x20, 0x30, 0x40 in
        // the 24-bit file.
        EXPECT_EQ(std::memcmp(&reading.header.bmiColors[0], bmp.bits.data(), 4), 0);
        const Pixels pixels = ReadBack(reading.bitmap);
        // Pixels are stored blue first, so the bytes 0x10, 0x20, 0x30 are red 0x30, green 0x20,
        // blue 0x10.
        EXPECT_EQ(pixels.At(0, 0), RGB(0x30, 0x20, 0x10));
        EXPECT_EQ(pixels.At(1, 0), RGB(0x60, 0x50, 0x40));
    }
}

TEST(BmpRead, BitFieldsAfterAFortyByteHeaderKeepTheirMasksOutOfThePixels)
{
    // The pixel bytes are low byte first: 0x00, 0xF8 is 0xF800, full red, and 0x1F, 0x00 is
    // 0x001F, full blue.
    const Bmp bmp = BitFields(16, {0xF800, 0x07E0, 0x001F}, 2, {0x00, 0xF8, 0x1F, 0x00});
    Reading reading;
    Read(bmp.File(), reading);
    ASSERT_NE(reading.bitmap, nullptr) << Narrow(reading.message);
    const Pixels pixels = ReadBack(reading.bitmap);
    EXPECT_EQ(pixels.At(0, 0), RGB(0xFF, 0, 0));
    // This pixel tells masks from pixels. Were the first mask, 0x0000F800, read as two pixels, the
    // left one would still be red but this one would be black.
    EXPECT_EQ(pixels.At(1, 0), RGB(0, 0, 0xFF));
}

TEST(BmpRead, TopDownFileIsUpright)
{
    Bmp bmp = EightBit(3, 2);
    bmp.height = -2;
    // Each row is 4 bytes. A positive height stores the bottom row first; swapping the rows to go
    // with the negative height leaves the picture itself unchanged, so the colours expected below
    // are those of the bottom-up file.
    std::swap_ranges(bmp.bits.begin(), bmp.bits.begin() + 4, bmp.bits.begin() + 4);
    Reading reading;
    Read(bmp.File(), reading);
    ASSERT_NE(reading.bitmap, nullptr);
    EXPECT_EQ(reading.header.bmiHeader.biHeight, -2); // as stored
    const Pixels pixels = ReadBack(reading.bitmap);
    ASSERT_EQ(pixels.height, 2);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x)
            EXPECT_EQ(pixels.At(x, y), IndexColor((x + 2 * y) % 16)) << x << ", " << y;
}

TEST(BmpRead, AFileCutShortAnywhereIsRefused)
{
    // One file whose length follows from its header, and one whose end only the run-length data
    // can tell.
    for (const Bmp& bmp : {EightBit(5, 3, 16), RunLength8()})
    {
        const Bytes whole = bmp.File();
        // Runs from the empty file to one byte short of the whole; the whole file is left out
        // because it is valid.
        for (std::size_t length = 0; length < whole.size(); ++length)
        {
            SCOPED_TRACE(length);
            Reading reading;
            Read(Bytes(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(length)),
                 reading);
            EXPECT_EQ(reading.bitmap, nullptr);
            // Each refusal must say something: a null bitmap with the message unchanged would
            // leave the caller nothing to show.
            EXPECT_FALSE(reading.message == _T("before"));
            EXPECT_TRUE(reading.HeaderUntouched());
        }
    }
}

TEST(BmpRead, ASuccessLeavesAnEmptyMessageEmpty)
{
    Reading reading;
    // The other tests start from "before"; starting empty shows that a caller may take a message
    // that is still empty as a sign that nothing was reported.
    reading.message.Empty();
    Read(EightBit(3, 2).File(), reading);
    ASSERT_NE(reading.bitmap, nullptr);
    EXPECT_TRUE(reading.message.IsEmpty());
}

} // namespace

// Hostile headers: fields of valid files overwritten with extreme and random values. Whatever
// the reader makes of them, it reads only inside the file (the sanitizer build checks).
TEST(BmpRead, HostileHeadersNeverReachOutsideTheFile)
{
    // Three layouts to damage: pixels after a colour table, run-length data, and masks between
    // header and pixels.
    const Bytes bases[] = {EightBit(5, 3, 16).File(), RunLength8().File(),
                           BitFields(16, {0xF800, 0x07E0, 0x001F}, 2, {1, 2, 3, 4}).File()};
    // Offsets of the info header's fields in the file, and values worth trying in them.
    const std::size_t fields[] = {14, 18, 22, 26, 28, 30, 34, 46};
    // Small counts and depths, the known header sizes, the edges of 8, 16 and 32 bits and of the
    // sign, and 0x00010001, which puts 1 into two neighbouring 2-byte fields.
    const std::uint32_t values[] = {
        0,     1,          2,          3,          4,          12,         16,        24,
        32,    40,         108,        124,        255,        256,        257,       65535,
        65536, 0x7FFFFFFF, 0x80000000, 0xFFFFFFFF, 0xFFFFFFFE, 0x40000000, 0x00010001};
    // A fixed seed makes each run try the same files, so a failure can be repeated. The arithmetic
    // is unsigned and wraps by definition.
    std::uint32_t seed = 12345;
    auto random = [&seed] { return seed = seed * 1103515245u + 12345u; };
    int made = 0;
    for (const Bytes& base : bases)
        for (int round = 0; round < 150; ++round)
        {
            Bytes file = base;
            // Rounds take turns with one, two and three changes. The same field may be drawn
            // twice, in which case the later value stands.
            for (int change = 0; change < 1 + round % 3; ++change)
            {
                const std::size_t at = fields[random() % std::size(fields)];
                const std::uint32_t value = values[random() % std::size(values)];
                // Written low byte first, as the file format stores numbers, and stopped at the
                // end of the file so that the test itself stays in bounds.
                for (std::size_t i = 0; i < 4 && at + i < file.size(); ++i)
                    file[at + i] = static_cast<std::uint8_t>(value >> (8 * i));
            }
            Reading reading;
            Read(file, reading);
            made += reading.bitmap != nullptr;
            EXPECT_TRUE(reading.bitmap != nullptr || reading.message != _T("before"));
        }
    // 450 files are tried. If none of them gave a bitmap, the loop would have exercised nothing
    // but refusals.
    EXPECT_GT(made, 0); // some variations are still pictures
}
