// BI_RLE8 / BI_RLE4 decoding. Runs never wrap to the next line and are clipped at the row's
// end; a delta past the right edge stops at it; a line past the top ends decoding. Pixels the
// stream skips stay unwritten. Data that stops without an escape keeps what it decoded.
#include "byte_reader.h"
#include "dib_info.h"

#include <algorithm>

namespace posix::gdi
{
namespace
{

constexpr BYTE kEscape = 0;
constexpr BYTE kEndOfLine = 0;
constexpr BYTE kEndOfBitmap = 1;
constexpr BYTE kDelta = 2;

struct Cursor
{
    const DibInfo& info;
    DecodedDib& out;
    int x = 0;
    int line = 0; // counted from the bottom

    bool InImage() const { return line < info.height; }
    void Put(unsigned index)
    {
        if (x < info.width && InImage())
            out.Put(x, info.height - 1 - line, index < info.colors.size() ? info.colors[index] : 0);
        ++x;
    }
};

} // namespace

void DecodeRunLength(const DibInfo& info, std::span<const BYTE> bits, DecodedDib& out)
{
    const bool four = info.compression == BI_RLE4;
    bytes::ByteReader reader(bits.first(std::min<size_t>(bits.size(), info.sizeImage)));
    Cursor cursor{info, out};
    while (cursor.InImage())
    {
        const auto count = reader.U8();
        const auto value = reader.U8();
        if (!count || !value)
            return;
        if (*count != kEscape)
        {
            // An encoded run; RLE4 alternates the two nibbles, starting with the high one.
            for (int i = 0; i < *count; ++i)
                cursor.Put(four ? (i % 2 ? *value & 0xF : *value >> 4) : *value);
            continue;
        }
        switch (*value)
        {
        case kEndOfLine:
            cursor.x = 0;
            ++cursor.line;
            break;
        case kEndOfBitmap:
            return;
        case kDelta:
        {
            const auto dx = reader.U8();
            const auto dy = reader.U8();
            if (!dx || !dy)
                return;
            cursor.x = std::min(cursor.x + *dx, info.width);
            cursor.line += *dy;
            break;
        }
        default:
        {
            // An absolute run of value pixels, padded to an even number of bytes.
            const int pixels = *value;
            const size_t bytes = four ? (static_cast<size_t>(pixels) + 1) / 2 : pixels;
            for (int i = 0; i < pixels;)
            {
                const auto byte = reader.U8();
                if (!byte)
                    return;
                cursor.Put(four ? *byte >> 4 : *byte);
                if (four && ++i < pixels)
                    cursor.Put(*byte & 0xF);
                ++i;
            }
            if (bytes % 2 && !reader.Skip(1))
                return;
            break;
        }
        }
    }
}

} // namespace posix::gdi
