/*
 * Supplies the fixed colour tables for 1, 4 and 8 bits per pixel and reads single pixels back as a
 * COLORREF. The tables are built at compile time and handed out as spans over static storage, so
 * they stay valid for the whole run, while DefaultSystemPalette makes a copy that the caller owns.
 * PixelColor goes through the screen's own systemPalette at 4 and 8 bits and does not consult
 * these tables.
 */
#include "display/system_palette.h"

#include "display/display.h"
#include "display/pixel_colors.h"
#include "display/pixel_rows.h"

#include <array>

namespace posix::display
{

namespace
{

constexpr std::array<COLORREF, 2> kMono = {RGB(0, 0, 0), RGB(0xFF, 0xFF, 0xFF)};

constexpr std::array<COLORREF, 16> kVga = {
    RGB(0x00, 0x00, 0x00), RGB(0x80, 0x00, 0x00), RGB(0x00, 0x80, 0x00), RGB(0x80, 0x80, 0x00),
    RGB(0x00, 0x00, 0x80), RGB(0x80, 0x00, 0x80), RGB(0x00, 0x80, 0x80), RGB(0x80, 0x80, 0x80),
    RGB(0xC0, 0xC0, 0xC0), RGB(0xFF, 0x00, 0x00), RGB(0x00, 0xFF, 0x00), RGB(0xFF, 0xFF, 0x00),
    RGB(0x00, 0x00, 0xFF), RGB(0xFF, 0x00, 0xFF), RGB(0x00, 0xFF, 0xFF), RGB(0xFF, 0xFF, 0xFF)};

constexpr std::array<COLORREF, kReservedColors> kDefault = {
    RGB(0x00, 0x00, 0x00), RGB(0x80, 0x00, 0x00), RGB(0x00, 0x80, 0x00), RGB(0x80, 0x80, 0x00),
    RGB(0x00, 0x00, 0x80), RGB(0x80, 0x00, 0x80), RGB(0x00, 0x80, 0x80), RGB(0xC0, 0xC0, 0xC0),
    RGB(0xC0, 0xDC, 0xC0), RGB(0xA6, 0xCA, 0xF0), RGB(0xFF, 0xFB, 0xF0), RGB(0xA0, 0xA0, 0xA4),
    RGB(0x80, 0x80, 0x80), RGB(0xFF, 0x00, 0x00), RGB(0x00, 0xFF, 0x00), RGB(0xFF, 0xFF, 0x00),
    RGB(0x00, 0x00, 0xFF), RGB(0xFF, 0x00, 0xFF), RGB(0x00, 0xFF, 0xFF), RGB(0xFF, 0xFF, 0xFF)};

// Spreads the index bits over the channels, three for red, three for green and two for blue, then
// lays the reserved colours over both ends. Index 100 splits into 4, 4 and 1, which gives
// RGB(0x80, 0x80, 0x40).
constexpr std::array<COLORREF, 256> MakeTable256()
{
    std::array<COLORREF, 256> table{};
    for (int i = 0; i < 256; ++i)
        table[i] = RGB(static_cast<BYTE>((i & 7) << 5), static_cast<BYTE>(((i >> 3) & 7) << 5),
                       static_cast<BYTE>(((i >> 6) & 3) << 6));
    // Has to come after the loop above, which would overwrite these entries. The first ten colours
    // land on 0 to 9 and the last ten on 246 to 255, so index 255 is full white instead of
    // RGB(0xE0, 0xE0, 0xC0).
    for (int i = 0; i < 10; ++i)
    {
        table[i] = kDefault[i];
        table[246 + i] = kDefault[10 + i];
    }
    return table;
}

constexpr std::array<COLORREF, 256> kTable256 = MakeTable256();

} // namespace

std::span<const COLORREF> StandardPalette(int bitsPerPixel)
{
    switch (bitsPerPixel)
    {
    case 1:
        return kMono;
    case 4:
        return kVga;
    case 8:
        return kTable256;
    // Other depths have no table: the span is empty, and so is the vector from
    // DefaultSystemPalette.
    default:
        return {};
    }
}

std::span<const COLORREF> ReservedColors()
{
    return kDefault;
}

std::vector<COLORREF> DefaultSystemPalette(int bitsPerPixel)
{
    const auto table = StandardPalette(bitsPerPixel);
    return {table.begin(), table.end()};
}

COLORREF PixelColor(const Framebuffer& screen, int x, int y)
{
    // The caller keeps x and y inside the screen; neither is checked here.
    const std::uint8_t* row = screen.bits.data() + static_cast<std::size_t>(y) * screen.stride;
    std::uint32_t raw = 0;
    RowOpsFor(screen.bitsPerPixel).load(row, x, 1, &raw);
    // Indexes straight through the palette: a codec is made for rows, not for one pixel.
    if (screen.bitsPerPixel == 4 || screen.bitsPerPixel == 8)
        return raw < screen.systemPalette.size() ? screen.systemPalette[raw] : RGB(0, 0, 0);
    if (screen.bitsPerPixel == 1)
        return raw ? RGB(0xFF, 0xFF, 0xFF) : RGB(0, 0, 0);
    // The true-colour codecs hold no palette: made once.
    static const ColorCodec s_codec16 = ColorCodec::ForDevice(16, {});
    static const ColorCodec s_codec24 = ColorCodec::ForDevice(24, {});
    static const ColorCodec s_codec32 = ColorCodec::ForDevice(32, {});
    // A depth that is neither 16 nor 24 is decoded as 32.
    const ColorCodec& codec = screen.bitsPerPixel == 16   ? s_codec16
                              : screen.bitsPerPixel == 24 ? s_codec24
                                                          : s_codec32;
    codec.ToColors(&raw, 1, &raw);
    return ColorOfWord(raw);
}

} // namespace posix::display
