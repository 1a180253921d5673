// Fast paths from DIB rows to device surfaces of 8 bits per pixel and more: palette DIBs
// through a table of device values made once per call, 24 and 32-bit RGB by shuffling bytes.
// Rows are top-down in the surface and bottom-up or top-down in the DIB.
#include "dib_rows.h"

#include "gdi_limits.h"
#include "pixels.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace posix::gdi
{

namespace
{

void PutRaw(std::uint8_t* row, int bytes, int x, std::uint32_t raw)
{
    std::uint8_t* p = row + static_cast<std::size_t>(x) * bytes;
    for (int i = 0; i < bytes; ++i)
        p[i] = static_cast<std::uint8_t>(raw >> (8 * i));
}

// One row of palette indexes through the table.
template <int kBits>
void PaletteRow(const BYTE* in, std::uint8_t* out, int bytes, int width,
                const std::array<std::uint32_t, 256>& table)
{
    if (kBits == 8 && bytes == 4)
    {
        IndexRow32(in, out, width, table);
        return;
    }
    constexpr int kPerByte = 8 / kBits;
    constexpr unsigned kMask = (1u << kBits) - 1;
    for (int x = 0; x < width; ++x)
    {
        const unsigned index = (in[x / kPerByte] >> (8 - kBits * (x % kPerByte + 1))) & kMask;
        if (bytes == 4)
            std::memcpy(out + 4 * static_cast<std::size_t>(x), &table[index], 4);
        else
            PutRaw(out, bytes, x, table[index]);
    }
}

// B,G,R pixels to B,G,R,0 words. Four pixels are three whole words of the DIB row, taken
// apart with shifts; the row's last pixels byte by byte, so nothing past the row is read.
void Rgb24Row32(const BYTE* in, std::uint8_t* out, int width)
{
    int x = 0;
    for (; x + 4 <= width; x += 4)
    {
        std::uint32_t w[3];
        std::memcpy(w, in + 3 * static_cast<std::size_t>(x), sizeof w);
        const std::uint32_t raw[4] = {
            w[0] & 0xFFFFFF,
            (w[0] >> 24) | ((w[1] & 0xFFFF) << 8),
            (w[1] >> 16) | ((w[2] & 0xFF) << 16),
            w[2] >> 8,
        };
        std::memcpy(out + 4 * static_cast<std::size_t>(x), raw, sizeof raw);
    }
    for (; x < width; ++x)
    {
        const BYTE* p = in + 3 * static_cast<std::size_t>(x);
        const std::uint32_t raw = p[0] | (std::uint32_t{p[1]} << 8) | (std::uint32_t{p[2]} << 16);
        std::memcpy(out + 4 * static_cast<std::size_t>(x), &raw, 4);
    }
}

} // namespace

std::array<std::uint32_t, 256> PaletteTable(const PixelView& view, const DibInfo& info)
{
    std::array<std::uint32_t, 256> table{};
    const std::uint32_t black = EncodeColor(view, 0);
    for (std::size_t i = 0; i < table.size(); ++i)
        table[i] = i < info.colors.size() ? EncodeColor(view, info.colors[i]) : black;
    return table;
}

bool DibRowsServed(int bitsPerPixel, const DibInfo& info, std::span<const BYTE> bits, int first,
                   int lines)
{
    if (info.RunLength() || bitsPerPixel < 8 || first < 0 || lines < 0 || first > info.height)
        return false;
    // Sizes the decoder refuses are refused the same way, through it.
    if (static_cast<long long>(info.width) * info.height > kMaxDecodedPixels)
        return false;
    lines = std::min(lines, info.height - first);
    if (bits.size() < info.Stride() * static_cast<std::size_t>(lines))
        return false;
    switch (info.bitCount)
    {
    case 1:
    case 4:
    case 8:
        return true;
    case 24:
        return true;
    case 32:
        return info.masks == std::array<DWORD, 3>{0xFF0000, 0x00FF00, 0x0000FF};
    default:
        return false;
    }
}

void StoreDibRows(Surface& surface, const DibInfo& info, std::span<const BYTE> bits, int first,
                  int lines)
{
    lines = std::min(lines, info.height - first);
    const std::size_t stride = info.Stride();
    PixelView view = ViewOf(surface);
    const int bytes = surface.bitsPerPixel / 8;
    const int width = std::min(surface.width, info.width);

    // Palette DIBs: each index's device value, found once.
    std::array<std::uint32_t, 256> table{};
    if (info.bitCount <= 8)
        table = PaletteTable(view, info);
    const bool rgbToRgb = surface.bitsPerPixel == 32;

    for (int row = 0; row < lines; ++row)
    {
        const int scan = first + row;
        const int y = info.topDown ? scan : info.height - 1 - scan;
        if (y >= surface.height)
            continue;
        const BYTE* in = bits.data() + stride * static_cast<std::size_t>(row);
        std::uint8_t* out = surface.bits.data() + static_cast<std::size_t>(y) * surface.stride;
        switch (info.bitCount)
        {
        case 8:
            PaletteRow<8>(in, out, bytes, width, table);
            break;
        case 4:
            PaletteRow<4>(in, out, bytes, width, table);
            break;
        case 1:
            PaletteRow<1>(in, out, bytes, width, table);
            break;
        case 24:
            if (rgbToRgb)
                Rgb24Row32(in, out, width);
            else
                for (int x = 0; x < width; ++x)
                {
                    const BYTE* p = in + 3 * x;
                    PutRaw(out, bytes, x, EncodeColor(view, RGB(p[2], p[1], p[0])));
                }
            break;
        default:          // 32, B,G,R,x
            if (rgbToRgb) // the unused byte too, as Windows keeps it
                std::memcpy(out, in, static_cast<std::size_t>(width) * 4);
            else
                for (int x = 0; x < width; ++x)
                {
                    const BYTE* p = in + 4 * x;
                    PutRaw(out, bytes, x, EncodeColor(view, RGB(p[2], p[1], p[0])));
                }
            break;
        }
    }
}

} // namespace posix::gdi
