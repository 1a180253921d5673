// BI_RLE8 / BI_RLE4 decoding straight into a device surface. Runs never wrap to the next line
// and are clipped at the row's end; a delta past the right edge stops at it; a line past the
// top ends decoding. Pixels the stream skips keep what the surface holds. Data that stops
// without an escape keeps what it decoded.
#include "rle_decode.h"

#include "byte_reader.h"
#include "dib_rows.h"
#include "pixels.h"

#include <algorithm>
#include <span>

namespace posix::gdi
{
namespace
{

constexpr BYTE kEscape = 0;
constexpr BYTE kEndOfLine = 0;
constexpr BYTE kEndOfBitmap = 1;
constexpr BYTE kDelta = 2;

// Where the decoded pixels go: the surface's row operations, each colour index's device value
// (a table made once), and the part of the surface the DIB covers. The column stays within
// the row whatever the stream says.
class Target
{
public:
    Target(const DibInfo& info, Surface& surface)
        : info_(info), view_(ViewOf(surface)), ops_(view_.Ops()), from_(DibCodec(info)),
          to_(view_.Codec()), convert_(from_, to_), width_(std::min(surface.width, info.width))
    {
    }

    bool InImage() const { return line < info_.height; }
    bool AtRowEnd() const { return x == info_.width; }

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
        if (const int visible = Visible(count); visible > 0)
        {
            if (first == second)
                ops_.fill(row_, x, visible, convert_.Convert(first));
            else
            {
                std::uint32_t raws[kMaxRun];
                const std::uint32_t pair[2] = {convert_.Convert(first), convert_.Convert(second)};
                for (int i = 0; i < visible; ++i)
                    raws[i] = pair[i % 2];
                ops_.store(raws, row_, x, visible);
            }
        }
        Advance(count);
    }

    // How many of count pixels from the column on land in the surface.
    int Visible(int count) const { return row_ && x < width_ ? std::min(count, width_ - x) : 0; }

    // An absolute run of count pixels, of which the first Visible(count) indexes are given.
    void Put(const std::uint32_t* indexes, int count)
    {
        if (const int visible = Visible(count); visible > 0)
        {
            std::uint32_t raws[kMaxRun];
            convert_.Convert(indexes, visible, raws);
            ops_.store(raws, row_, x, visible);
        }
        Advance(count);
    }

    // Rows of the surface are selected once per line; null when the line is outside it.
    void SelectRow()
    {
        const int y = info_.height - 1 - line;
        row_ = InImage() && y >= 0 && y < view_.height ? view_.Row(y) : nullptr;
    }

    static constexpr int kMaxRun = 255;
    int x = 0;
    int line = 0; // counted from the bottom

private:
    // Pixels past the row's end are dropped, so the column stops there: x stays in
    // [0, width] and x + 255 cannot overflow.
    void Advance(int count) { x = std::min(x + count, info_.width); }

    const DibInfo& info_;
    PixelView view_;
    const display::RowOps& ops_;
    display::ColorCodec from_;
    display::ColorCodec to_;
    display::RowConverter convert_;
    int width_;
    std::uint8_t* row_ = nullptr;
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
        // Once the column has stopped at the row's end, encoded runs change nothing.
        if (target.AtRowEnd())
            reader.SkipPairsUntil(kEscape);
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
            const auto heldBytes = static_cast<int>(run.size());
            const int held = four ? std::min(2 * heldBytes, pixels) : heldBytes;
            // Only the pixels that land in the surface are unpacked.
            std::uint32_t indexes[Target::kMaxRun];
            const int visible = target.Visible(held);
            for (int i = 0; i < visible; ++i)
                indexes[i] = four ? (i % 2 ? run[i / 2] & 0xFu : run[i / 2] >> 4u) : run[i];
            target.Put(indexes, held);
            if (run.size() < bytes || (bytes % 2 && !reader.Skip(1)))
                return;
            break;
        }
        }
    }
}

} // namespace posix::gdi
