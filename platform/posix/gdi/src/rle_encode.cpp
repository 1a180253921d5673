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
#include <cstddef>

namespace posix::gdi
{
namespace
{

constexpr size_t kMaxRun = 255;
constexpr size_t kMinAbsolute = 3;

size_t RunAt(const std::vector<BYTE>& row, size_t x)
{
    size_t n = 1;
    while (x + n < row.size() && n < kMaxRun && row[x + n] == row[x])
        ++n;
    return n;
}

void EncodedRun(std::vector<BYTE>& out, size_t count, BYTE index, bool fourBits)
{
    out.push_back(static_cast<BYTE>(count));
    out.push_back(fourBits ? static_cast<BYTE>((index << 4) | index) : index);
}

void PlainAbsoluteRun(std::vector<BYTE>& out, const std::vector<BYTE>& row, size_t x, size_t count,
                      bool fourBits)
{
    out.push_back(0);
    out.push_back(static_cast<BYTE>(count));
    size_t bytes = 0;
    for (size_t i = 0; i < count; i += fourBits ? 2 : 1, ++bytes)
    {
        if (!fourBits)
            out.push_back(row[x + i]);
        else
            out.push_back(
                static_cast<BYTE>((row[x + i] << 4) | (i + 1 < count ? row[x + i + 1] : 0)));
    }
    if (bytes % 2)
        out.push_back(0);
}

// At 4 bpp absolute runs keep an even pixel count (some decoders read an odd one a byte
// short): the last pixel of an odd stretch follows as a one-pixel encoded run.
void AbsoluteRun(std::vector<BYTE>& out, const std::vector<BYTE>& row, size_t x, size_t count,
                 bool fourBits)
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
        out.push_back(2);
        out.push_back(static_cast<BYTE>((row[x] << 4) | row[x + 1]));
    }
    EncodedRun(out, 1, row[x + even], true);
}

// The row as absolute runs; a tail of one or two pixels as encoded runs (4 bpp: one run whose
// byte carries both).
void LiteralRow(std::vector<BYTE>& out, const std::vector<BYTE>& row, bool fourBits)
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
        out.push_back(static_cast<BYTE>(tail));
        out.push_back(static_cast<BYTE>((row[x] << 4) | (tail > 1 ? row[x + 1] : 0)));
        return;
    }
    for (; x < row.size(); ++x)
        EncodedRun(out, 1, row[x], false);
}

void RunRow(std::vector<BYTE>& out, const std::vector<BYTE>& row, bool fourBits)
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
        while (end < row.size() && end - x < kMaxRun && RunAt(row, end) < kMinAbsolute)
            end += RunAt(row, end);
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

std::vector<BYTE> EncodeRunLength(const std::vector<std::vector<BYTE>>& lines, bool fourBits)
{
    std::vector<BYTE> out;
    std::vector<BYTE> runs;
    std::vector<BYTE> literal;
    for (size_t line = 0; line < lines.size(); ++line)
    {
        runs.clear();
        literal.clear();
        RunRow(runs, lines[line], fourBits);
        LiteralRow(literal, lines[line], fourBits);
        const std::vector<BYTE>& shorter = runs.size() <= literal.size() ? runs : literal;
        out.insert(out.end(), shorter.begin(), shorter.end());
        out.push_back(0);
        out.push_back(line + 1 < lines.size() ? 0 : 1);
    }
    if (lines.empty())
    {
        out.push_back(0);
        out.push_back(1);
    }
    return out;
}

} // namespace posix::gdi
