// SkipPairsUntil: where the cursor stops for each kind of stream, the byte sought at an odd
// distance (a record's second byte) passed over.
#include "byte_reader.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace
{

// Checks that SkipPairsUntil moves the cursor two bytes at a time, comparing the first byte of
// each pair and stopping on a match or when no full pair is left. Each case makes a new reader,
// moves it to its start and compares the final position.
TEST(ByteReader, SkipPairsUntilStopsAtTheFirstRecordThatStartsWithTheByte)
{
    struct Case
    {
        const char* name;
        std::vector<std::uint8_t> data;
        std::size_t from;
        std::size_t stop;
    };
    // In the case with matching second bytes, the pairs start with 3, 4, 2 and 0, so the cursor
    // stops at 6 although zeros lie at 1, 3 and 5.
    const Case cases[] = {
        {"empty", {}, 0, 0},
        {"one byte", {5}, 0, 0},
        {"at a record already", {0, 1, 4, 4}, 0, 0},
        {"after two records", {3, 1, 4, 4, 0, 1}, 0, 4},
        {"second bytes that match are passed over", {3, 0, 4, 0, 2, 0, 0, 7}, 0, 6},
        {"none: at the end", {3, 0, 4, 0}, 0, 4},
        {"none, odd length: at the last byte", {3, 0, 4, 0, 9}, 0, 4},
        {"a lone last byte that matches", {3, 0, 0}, 0, 2},
        {"counted from the cursor", {0, 3, 0, 0, 1}, 1, 3},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        bytes::ByteReader reader(c.data);
        ASSERT_TRUE(reader.Skip(c.from));
        reader.SkipPairsUntil(0);
        EXPECT_EQ(reader.Position(), c.stop);
    }
}

TEST(ByteReader, SkipPairsUntilLooksForTheByteItIsGiven)
{
    const std::vector<std::uint8_t> data = {7, 0, 0, 7, 7, 7};
    bytes::ByteReader reader(data);
    reader.SkipPairsUntil(7);
    EXPECT_EQ(reader.Position(), 0u);
    // From 2 the pair is 0, 7, so the 7 at 3 is passed over and the match is at 4.
    ASSERT_TRUE(reader.Skip(2));
    reader.SkipPairsUntil(7);
    EXPECT_EQ(reader.Position(), 4u);
}

} // namespace
