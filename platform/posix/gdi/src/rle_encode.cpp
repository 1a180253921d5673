// Run-length encoding. Encoded runs take repeats of one index (up to 255); stretches without
// repeats of three or more go out as absolute runs (3 to 255 pixels, padded to an even byte
// count); one or two stray pixels go out as short encoded runs.
//
// Size bound: a row never takes more bytes than its pixels written as absolute runs alone
// (with a short encoded run for a tail of one or two pixels) plus its end of line, and that
// is at most twice the row's uncompressed stride at any width but one: a 4-bpp row 7 pixels
// wide may take 10 bytes against twice its 4 (its odd stretch costs an encoded run). A whole
// stream, noise included, thus fits in twice the uncompressed image size, plus 2 bytes a row
// at that one width.
#include "rle_encode.h"

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace posix::gdi
{
namespace
{

constexpr size_t kMaxRun = 255;
constexpr size_t kMinAbsolute = 3;

using Row = std::span<const BYTE>;

// The length of the run of equal indexes at x, up to kMaxRun; eight pixels compared at once.
size_t RunAt(Row row, size_t x)
{
    const size_t limit = std::min(row.size() - x, kMaxRun);
    const BYTE value = row[x];
    size_t n = 1;
    if constexpr (std::endian::native == std::endian::little)
    {
        const std::uint64_t pattern = 0x0101010101010101ull * value;
        for (; n + 8 <= limit; n += 8)
        {
            std::uint64_t word;
            std::memcpy(&word, row.data() + x + n, sizeof word);
            if (const std::uint64_t differ = word ^ pattern)
                return n + static_cast<size_t>(std::countr_zero(differ)) / 8;
        }
    }
    while (n < limit && row[x + n] == value)
        ++n;
    return n;
}

// Where encoded bytes go: written at a cursor into room made beforehand, or only counted.
struct Writer
{
    static constexpr bool kCounts = false;
    BYTE* at;
    void Put(BYTE b) { *at++ = b; }
};
struct Counter
{
    static constexpr bool kCounts = true;
    size_t count = 0;
    void Put(BYTE) { ++count; }
};

template <typename Sink> void EncodedRun(Sink& out, size_t count, BYTE index, bool fourBits)
{
    out.Put(static_cast<BYTE>(count));
    out.Put(fourBits ? static_cast<BYTE>((index << 4) | index) : index);
}

template <typename Sink>
void PlainAbsoluteRun(Sink& out, Row row, size_t x, size_t count, bool fourBits)
{
    const size_t bytes = fourBits ? (count + 1) / 2 : count;
    if constexpr (Sink::kCounts)
    {
        out.count += 2 + bytes + bytes % 2;
        return;
    }
    else
    {
        out.Put(0);
        out.Put(static_cast<BYTE>(count));
        if (!fourBits)
        {
            std::memcpy(out.at, row.data() + x, count);
            out.at += count;
        }
        else
            for (size_t i = 0; i < count; i += 2)
                out.Put(
                    static_cast<BYTE>((row[x + i] << 4) | (i + 1 < count ? row[x + i + 1] : 0)));
        if (bytes % 2)
            out.Put(0);
    }
}

// At 4 bpp absolute runs keep an even pixel count (some decoders read an odd one a byte
// short): the last pixel of an odd stretch follows as a one-pixel encoded run.
template <typename Sink> void AbsoluteRun(Sink& out, Row row, size_t x, size_t count, bool fourBits)
{
    if (!fourBits || count % 2 == 0)
    {
        PlainAbsoluteRun(out, row, x, count, fourBits);
        return;
    }
    const size_t even = count - 1;
    if (even >= kMinAbsolute)
        PlainAbsoluteRun(out, row, x, even, true);
    else
    {
        // Two pixels as one encoded run of their two nibbles.
        out.Put(2);
        out.Put(static_cast<BYTE>((row[x] << 4) | row[x + 1]));
    }
    EncodedRun(out, 1, row[x + even], true);
}

// The row as absolute runs; a tail of one or two pixels as encoded runs (4 bpp: one run whose
// byte carries both).
template <typename Sink> void LiteralRow(Sink& out, Row row, bool fourBits)
{
    // Whole 4-bpp chunks stay even.
    const size_t chunk = fourBits ? kMaxRun - 1 : kMaxRun;
    size_t x = 0;
    while (row.size() - x >= kMinAbsolute)
    {
        const size_t count = std::min(row.size() - x, chunk);
        AbsoluteRun(out, row, x, count, fourBits);
        x += count;
    }
    const size_t tail = row.size() - x;
    if (tail == 0)
        return;
    if (fourBits)
    {
        out.Put(static_cast<BYTE>(tail));
        out.Put(static_cast<BYTE>((row[x] << 4) | (tail > 1 ? row[x + 1] : 0)));
        return;
    }
    for (; x < row.size(); ++x)
        EncodedRun(out, 1, row[x], false);
}

template <typename Sink> void RunRow(Sink& out, Row row, bool fourBits)
{
    size_t x = 0;
    while (x < row.size())
    {
        const size_t run = RunAt(row, x);
        if (run >= kMinAbsolute || x + run == row.size())
        {
            EncodedRun(out, run, row[x], fourBits);
            x += run;
            continue;
        }
        // Gather pixels up to the next long run.
        size_t end = x;
        while (end < row.size() && end - x < kMaxRun)
        {
            const size_t next = RunAt(row, end);
            if (next >= kMinAbsolute)
                break;
            end += next;
        }
        end = std::min(end, x + kMaxRun);
        const size_t count = end - x;
        if (count >= kMinAbsolute)
            AbsoluteRun(out, row, x, count, fourBits);
        else
            for (size_t i = 0; i < count; ++i)
                EncodedRun(out, 1, row[x + i], fourBits);
        x = end;
    }
}

} // namespace

std::size_t RunLengthEncoder::EncodeRow(std::span<const BYTE> row, BYTE* room) const
{
    Writer runs{room};
    RunRow(runs, row, m_bFourBits);
    auto used = static_cast<size_t>(runs.at - room);
    Counter literal;
    LiteralRow(literal, row, m_bFourBits);
    if (literal.count < used)
    {
        Writer plain{room};
        LiteralRow(plain, row, m_bFourBits);
        used = literal.count;
    }
    room[used] = 0;
    room[used + 1] = 0;
    return used + 2;
}

std::size_t RunLengthEncoder::RowSize(std::span<const BYTE> row) const
{
    Counter runs;
    RunRow(runs, row, m_bFourBits);
    Counter literal;
    LiteralRow(literal, row, m_bFourBits);
    return std::min(runs.count, literal.count) + 2;
}

std::size_t RunLengthEncoder::EndStream(BYTE* stream, std::size_t used)
{
    if (used == 0)
    {
        stream[0] = 0;
        stream[1] = 1;
        return kEmptyStream;
    }
    stream[used - 1] = 1;
    return used;
}

} // namespace posix::gdi
