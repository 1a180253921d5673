// The row operations of every pixel layout and the remembered nearest colours: what a row
// stores it loads again, pixels beside those written stay, and every remembered answer is the
// nearest entry a full search finds.
#include "display/nearest_colors.h"
#include "display/pixel_colors.h"
#include "display/pixel_rows.h"
#include "display/row_transfer.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace
{

using posix::display::ColorCodec;
using posix::display::NearestColors;
using posix::display::NearestIndex;
using posix::display::RowConverter;
using posix::display::RowOpsFor;

std::uint32_t Limit(int bits)
{
    return bits == 32 ? 0xFFFFFFFFu : (1u << bits) - 1;
}

TEST(PixelRows, StoreLoadAndFillKeepTheirNeighbours)
{
    std::mt19937 random(7);
    for (const int bits : {1, 4, 8, 16, 24, 32})
    {
        SCOPED_TRACE(bits);
        const auto& ops = RowOpsFor(bits);
        ASSERT_EQ(ops.bitsPerPixel, bits);
        constexpr int kWidth = 37;
        std::vector<std::uint32_t> expected(kWidth);
        for (std::uint32_t& raw : expected)
            raw = random() & Limit(bits);
        std::vector<std::uint8_t> row((kWidth * bits + 7) / 8 + 4, 0xA5);
        ops.store(expected.data(), row.data(), 0, kWidth);
        // Odd starts and lengths, past the four-at-once paths.
        for (const int x : {0, 1, 3, 5})
        {
            const int count = kWidth - x - 2;
            std::vector<std::uint32_t> raws(static_cast<std::size_t>(count));
            ops.load(row.data(), x, count, raws.data());
            for (int i = 0; i < count; ++i)
                EXPECT_EQ(raws[static_cast<std::size_t>(i)],
                          expected[static_cast<std::size_t>(x + i)]);
        }
        // A fill of pixels 3 .. 30 leaves 0 .. 2 and 31 .. 36 as they were.
        const std::uint32_t value = random() & Limit(bits);
        ops.fill(row.data(), 3, 28, value);
        std::vector<std::uint32_t> after(kWidth);
        ops.load(row.data(), 0, kWidth, after.data());
        for (int x = 0; x < kWidth; ++x)
            EXPECT_EQ(after[static_cast<std::size_t>(x)],
                      x >= 3 && x < 31 ? value : expected[static_cast<std::size_t>(x)])
                << x;
        // The byte past the row's pixels is never touched.
        EXPECT_EQ(row.back(), 0xA5);
        const std::vector<int> columns{36, 0, 17, 17, 2};
        std::vector<std::uint32_t> gathered(columns.size());
        ops.loadColumns(row.data(), columns.data(), static_cast<int>(columns.size()),
                        gathered.data());
        for (std::size_t i = 0; i < columns.size(); ++i)
            EXPECT_EQ(gathered[i], after[static_cast<std::size_t>(columns[i])]);
    }
}

// Long rows, loaded from starts inside and on byte boundaries: a column table in no order
// gathers what plain loads see, and indexes through a table (layouts of 8 bits or fewer) come
// out as the table's entries for what plain loads see.
TEST(PixelRows, ColumnsAndIndexedLoadsMatchPlainLoads)
{
    std::mt19937 random(13);
    constexpr int kWidth = 1500;
    for (const int bits : {1, 4, 8, 16, 24, 32})
    {
        SCOPED_TRACE(bits);
        const auto& ops = RowOpsFor(bits);
        std::vector<std::uint8_t> row((kWidth * bits + 7) / 8);
        for (std::uint8_t& byte : row)
            byte = static_cast<std::uint8_t>(random());
        std::vector<std::uint32_t> plain(kWidth);
        ops.load(row.data(), 0, kWidth, plain.data());

        std::vector<int> columns(1300);
        for (int& column : columns)
            column = static_cast<int>(random() % kWidth);
        std::vector<std::uint32_t> gathered(columns.size());
        ops.loadColumns(row.data(), columns.data(), static_cast<int>(columns.size()),
                        gathered.data());
        for (std::size_t i = 0; i < columns.size(); ++i)
            ASSERT_EQ(gathered[i], plain[static_cast<std::size_t>(columns[i])]) << i;

        ASSERT_EQ(ops.loadIndexed != nullptr, bits <= 8);
        if (ops.loadIndexed == nullptr)
            continue;
        std::vector<std::uint32_t> table(256);
        for (std::uint32_t& entry : table)
            entry = random();
        for (const int x : {0, 1, 3, 7})
        {
            const int count = kWidth - x - 5;
            std::vector<std::uint32_t> out(static_cast<std::size_t>(count));
            ops.loadIndexed(row.data(), x, count, table.data(), out.data());
            for (int i = 0; i < count; ++i)
                ASSERT_EQ(out[static_cast<std::size_t>(i)],
                          table[plain[static_cast<std::size_t>(x + i)]])
                    << x << " " << i;
        }
    }
}

// Whole-row transfers, the byte copies and the stores straight from a 32-bit row among them,
// match the same pixels loaded, converted and stored one at a time: from unaligned rows and
// odd columns too, with the bytes beside the pixels written left as they were.
TEST(PixelRows, RowTransfersMatchPixelByPixel)
{
    const ColorCodec words = ColorCodec::Masks({0xFF0000, 0x00FF00, 0x0000FF}, false);
    const ColorCodec wordsKept = ColorCodec::Masks({0xFF0000, 0x00FF00, 0x0000FF}, true);
    const ColorCodec bits565 = ColorCodec::Masks({0xF800, 0x07E0, 0x001F}, false);
    const std::vector<COLORREF> colors{RGB(0, 0, 0), RGB(255, 0, 0), RGB(0, 255, 0),
                                       RGB(0, 0, 255)};
    const ColorCodec palette = ColorCodec::Palette(colors);
    struct Case
    {
        const char* name;
        int fromBits;
        const ColorCodec& from;
        int toBits;
        const ColorCodec& to;
        bool keepIndexes;
    };
    const Case cases[] = {
        {"32 to 24", 32, wordsKept, 24, words, false},
        {"32 to 32, unused byte kept", 32, wordsKept, 32, wordsKept, false},
        {"32 to 32, unused byte cleared", 32, wordsKept, 32, words, false},
        {"32 to 16", 32, words, 16, bits565, false},
        {"24 to 24", 24, words, 24, words, false},
        {"16 to 16", 16, bits565, 16, bits565, false},
        {"8 to 8, indexes kept", 8, palette, 8, palette, true},
        {"4 to 4, indexes kept", 4, palette, 4, palette, true},
        {"24 to 32", 24, words, 32, wordsKept, false},
    };
    std::mt19937 random(11);
    constexpr int kWidth = 45;
    for (const Case& c : cases)
        for (const std::size_t offset : {0, 1, 3})
            for (const int sx : {0, 3})
            {
                SCOPED_TRACE(std::string(c.name) + ", offset " + std::to_string(offset) +
                             ", column " + std::to_string(sx));
                const auto& from = RowOpsFor(c.fromBits);
                const auto& to = RowOpsFor(c.toBits);
                const RowConverter convert(c.from, c.to, c.keepIndexes);
                std::vector<std::uint8_t> source(offset + (kWidth * c.fromBits + 7) / 8);
                for (std::uint8_t& b : source)
                    b = static_cast<std::uint8_t>(random());
                const std::uint8_t* in = source.data() + offset;
                const std::size_t outBytes = (kWidth * c.toBits + 7) / 8 + 4;
                std::vector<std::uint8_t> expected(outBytes, 0xA5);
                std::vector<std::uint8_t> got(outBytes, 0xA5);
                constexpr int kDx = 5;
                const int count = kWidth - sx - kDx;
                for (int i = 0; i < count; ++i)
                {
                    std::uint32_t raw = 0;
                    from.load(in, sx + i, 1, &raw);
                    raw = convert.Convert(raw);
                    to.store(&raw, expected.data(), kDx + i, 1);
                }
                posix::display::TransferRow(from, in, sx, convert, to, got.data(), kDx, count);
                EXPECT_EQ(got, expected);
            }
}

TEST(NearestColors, EveryAnswerIsTheNearestEntry)
{
    std::mt19937 random(11);
    std::vector<COLORREF> palette;
    for (int i = 0; i < 40; ++i)
        palette.push_back(random() & 0xFFFFFF);
    palette.push_back(palette[5]); // a duplicate: the first of equals wins
    std::vector<std::uint32_t> words;
    for (const COLORREF c : palette)
        words.push_back(((c & 0xFF) << 16) | (c & 0xFF00) | ((c >> 16) & 0xFF));
    NearestColors nearest(words);
    // Colours under one 5-5-5 key in turns, so the remembered one is asked for and replaced.
    for (int i = 0; i < 20000; ++i)
    {
        const std::uint32_t word =
            i % 3 == 0 ? (random() & 0xF8F8F8) | (i % 2 ? 0x070707u : 0u) : random() & 0xFFFFFF;
        const COLORREF color = RGB(static_cast<BYTE>(word >> 16), static_cast<BYTE>(word >> 8),
                                   static_cast<BYTE>(word));
        ASSERT_EQ(static_cast<int>(nearest.Index(word)), NearestIndex(palette, color)) << word;
    }
    EXPECT_EQ(nearest.Index(words[5]), 5u);
}

} // namespace
