// The row operations of every pixel layout and the remembered nearest colours: what a row
// stores it loads again, pixels beside those written stay, and every remembered answer is the
// nearest entry a full search finds.
#include "display/nearest_colors.h"
#include "display/pixel_rows.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

namespace
{

using posix::display::NearestColors;
using posix::display::NearestIndex;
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
