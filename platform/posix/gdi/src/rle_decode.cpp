// BI_RLE8 / BI_RLE4 decoding straight into a device surface. Runs never wrap to the next line
// and are clipped at the row's end; a delta past the right edge stops at it; a line past the
// top ends decoding. Pixels the stream skips keep what the surface holds. Data that stops
// without an escape keeps what it decoded. The column never passes the row's end, however many
// runs a line holds.
#include "rle_decode.h"

#include "byte_reader.h"
#include "dib_rows.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <span>

namespace posix::gdi
{
namespace
{

constexpr BYTE kEscape = 0;
constexpr BYTE kEndOfLine = 0;
constexpr BYTE kEndOfBitmap = 1;
constexpr BYTE kDelta = 2;

// Where the decoded pixels go: each colour index's device value, found once, and the part of
// the surface the DIB covers.
class Target
{
public:
    Target(const DibInfo& info, Surface& surface)
        : info_(info), surface_(surface), view_(ViewOf(surface)), bytes_(surface.bitsPerPixel / 8),
          width_(std::min(surface.width, info.width)), table_(PaletteTable(view_, info))
    {
    }

    bool InImage() const { return line < info_.height; }

    // Moves to the next line, or across and up by a delta.
    void NextLine()
    {
        x = 0;
        ++line;
        SelectRow();
    }
    void Move(int dx, int dy)
    {
        Advance(dx);
        line += dy;
        SelectRow();
    }

    // count pixels of the indexes first, second, first, … (RLE8 passes the same index twice).
    void Run(int count, unsigned first, unsigned second)
    {
        const int end = std::min(x + count, width_);
        if (row_ && bytes_ == 4 && first == second && end > x)
            FillRow32(row_ + 4 * static_cast<std::size_t>(x), end - x, table_[first & 0xFF]);
        else if (row_)
            for (int at = x; at < end; ++at)
                Store(at, (at - x) % 2 ? second : first);
        Advance(count);
    }

    void Put(unsigned index)
    {
        if (row_ && x < width_)
            Store(x, index);
        Advance(1);
    }

    // An absolute run of 8-bit indexes.
    void PutIndexes(std::span<const BYTE> indexes)
    {
        const int count = static_cast<int>(indexes.size());
        const int end = std::min(x + count, width_);
        if (!row_ || bytes_ != 4 || end <= x)
        {
            for (const BYTE index : indexes)
                Put(index);
            return;
        }
        IndexRow32(indexes.data(), row_ + 4 * static_cast<std::size_t>(x), end - x, table_);
        Advance(count);
    }

    // Rows of the surface are selected once per line; null when the line is outside it.
    void SelectRow()
    {
        const int y = info_.height - 1 - line;
        row_ = InImage() && y >= 0 && y < surface_.height
                   ? surface_.bits.data() + static_cast<std::size_t>(y) * surface_.stride
                   : nullptr;
        y_ = y;
    }

    int x = 0;
    int line = 0; // counted from the bottom

private:
    // Pixels past the row's end are dropped, so the column stops there: x stays in
    // [0, width] and x + 255 cannot overflow.
    void Advance(int count) { x = std::min(x + count, info_.width); }

    void Store(int at, unsigned index)
    {
        const std::uint32_t raw = table_[index & 0xFF];
        std::uint8_t* p = row_ + static_cast<std::size_t>(at) * bytes_;
        switch (bytes_)
        {
        case 4:
            std::memcpy(p, &raw, 4);
            break;
        case 0: // fewer than 8 bits a pixel
            WriteRaw(view_, at, y_, raw);
            break;
        default:
            for (int i = 0; i < bytes_; ++i)
                p[i] = static_cast<std::uint8_t>(raw >> (8 * i));
            break;
        }
    }

    const DibInfo& info_;
    Surface& surface_;
    PixelView view_;
    int bytes_;
    int width_;
    std::array<std::uint32_t, 256> table_;
    std::uint8_t* row_ = nullptr;
    int y_ = 0;
};

} // namespace

void DecodeRunLength(const DibInfo& info, std::span<const BYTE> bits, Surface& surface)
{
    const bool four = info.compression == BI_RLE4;
    bytes::ByteReader reader(bits.first(std::min<size_t>(bits.size(), info.sizeImage)));
    Target target(info, surface);
    target.SelectRow();
    while (target.InImage())
    {
        const auto count = reader.U8();
        const auto value = reader.U8();
        if (!count || !value)
            return;
        if (*count != kEscape)
        {
            // An encoded run; RLE4 alternates the two nibbles, starting with the high one.
            if (four)
                target.Run(*count, *value >> 4, *value & 0xF);
            else
                target.Run(*count, *value, *value);
            continue;
        }
        switch (*value)
        {
        case kEndOfLine:
            target.NextLine();
            break;
        case kEndOfBitmap:
            return;
        case kDelta:
        {
            const auto dx = reader.U8();
            const auto dy = reader.U8();
            if (!dx || !dy)
                return;
            target.Move(*dx, *dy);
            break;
        }
        default:
        {
            // An absolute run of value pixels, padded to an even number of bytes; what of it
            // the data holds is kept.
            const int pixels = *value;
            const size_t bytes = four ? (static_cast<size_t>(pixels) + 1) / 2 : pixels;
            const auto run = *reader.Take(std::min(bytes, reader.Remaining()));
            if (!four)
                target.PutIndexes(run);
            else
                for (size_t i = 0; i < run.size(); ++i)
                {
                    target.Put(run[i] >> 4);
                    if (2 * i + 1 < static_cast<size_t>(pixels))
                        target.Put(run[i] & 0xF);
                }
            if (run.size() < bytes || (bytes % 2 && !reader.Skip(1)))
                return;
            break;
        }
        }
    }
}

} // namespace posix::gdi
