// The visual's pixel layout, and rows of GDI's surfaces converted to it where the two differ
// (a direct layout is copied as it is, so this is the rare path).
#include "x11/x11_state.h"

#include "display/pixel_colors.h"
#include "display/pixel_rows.h"

#include <algorithm>
#include <bit>

namespace posix::display::x11
{

namespace
{

struct Channel
{
    int shift = 0;
    int bits = 0;
};

// Assumes the mask's set bits are contiguous, since the width is a plain bit count. For the green
// mask 0x07E0 the result is shift 5, bits 6.
Channel ChannelOf(unsigned long mask)
{
    // countr_zero of 0 would give the full width of the type, and shifting by that much is
    // undefined, so an absent channel gets shift 0 and bits 0.
    if (mask == 0)
        return {};
    return {std::countr_zero(mask), std::popcount(mask)};
}

unsigned long Place(unsigned value8, const Channel& c)
{
    // Scales 8 bits to the channel's width: 0xFF becomes 0x1F for 5 bits (shift right by 3) and
    // 0x3FC for 10 bits (shift left by 2). With bits 0 the value is shifted right by 8 and
    // vanishes.
    const unsigned long v =
        c.bits >= 8 ? static_cast<unsigned long>(value8) << (c.bits - 8) : value8 >> (8 - c.bits);
    return v << c.shift;
}

} // namespace

// Returns false, leaving format untouched, when the server lists no usable pixel size for this
// depth.
bool DescribeFormat(::Display* display, Visual* visual, int depth, PixelFormat& format)
{
    int count = 0;
    XPixmapFormatValues* formats = XListPixmapFormats(display, &count);
    int bitsPerPixel = 0;
    // Depth and storage size differ: depth 24 is commonly stored in 32 bits, and only this list
    // tells which.
    for (int i = 0; i < count; ++i)
        if (formats[i].depth == depth)
            bitsPerPixel = formats[i].bits_per_pixel;
    if (formats != nullptr)
        XFree(formats);
    if (bitsPerPixel != 16 && bitsPerPixel != 24 && bitsPerPixel != 32)
        return false;
    format.depth = depth;
    format.bitsPerPixel = bitsPerPixel;
    format.redMask = visual->red_mask;
    format.greenMask = visual->green_mask;
    format.blueMask = visual->blue_mask;
    const bool nativeOrder = ImageByteOrder(display) == LSBFirst;
    const bool is565 =
        format.redMask == 0xF800 && format.greenMask == 0x07E0 && format.blueMask == 0x001F;
    const bool is888 =
        format.redMask == 0xFF0000 && format.greenMask == 0xFF00 && format.blueMask == 0xFF;
    // Only a true 5-6-5 visual gets 16-bit surfaces. A depth 16 visual with other masks, or depth
    // 15, draws at 32 bits and is converted.
    format.surfaceBits = depth == 16 && is565 ? 16 : 32;
    // Copying rows needs the same byte order, masks and pixel size. Masks of 8-8-8 packed into 24
    // bits per pixel therefore still go through ConvertRows.
    format.direct = nativeOrder && ((format.surfaceBits == 16 && bitsPerPixel == 16) ||
                                    (format.surfaceBits == 32 && is888 && bitsPerPixel == 32));
    return true;
}

// Converts the half-open rect from source to the same coordinates in image, leaving the image's
// other pixels alone. The rect must lie inside both, as nothing is clipped here.
void ConvertRows(const PixelFormat& format, const Framebuffer& source, const RECT& rect,
                 XImage& image)
{
    const Channel red = ChannelOf(format.redMask);
    const Channel green = ChannelOf(format.greenMask);
    const Channel blue = ChannelOf(format.blueMask);
    const int outBytes = format.bitsPerPixel / 8;
    const RowOps& ops = RowOpsFor(source.bitsPerPixel);
    const ColorCodec codec = ColorCodec::ForDevice(source.bitsPerPixel, source.systemPalette);
    std::uint32_t colors[kRowPiece];
    for (LONG y = rect.top; y < rect.bottom; ++y)
    {
        const std::uint8_t* in = source.bits.data() + static_cast<std::size_t>(y) * source.stride;
        auto* out = reinterpret_cast<std::uint8_t*>(image.data) +
                    static_cast<std::size_t>(y) * image.bytes_per_line;
        // Works in pieces of at most kRowPiece pixels so that the fixed colors buffer suffices for
        // any width; the last piece may be shorter.
        for (LONG x = rect.left; x < rect.right; x += kRowPiece)
        {
            const int count = static_cast<int>(std::min<LONG>(kRowPiece, rect.right - x));
            ops.load(in, static_cast<int>(x), count, colors);
            // Converts in place: the raw values just loaded are replaced by colours with red in
            // bits 16 to 23 and blue in the low byte.
            codec.ToColors(colors, count, colors);
            for (int i = 0; i < count; ++i)
            {
                const unsigned r = (colors[i] >> 16) & 0xFF, g = (colors[i] >> 8) & 0xFF,
                               b = colors[i] & 0xFF;
                // On a 5-6-5 layout r=0xFF, g=0x80, b=0 gives 0xF800 | 0x0400 = 0xFC00.
                const unsigned long pixel = Place(r, red) | Place(g, green) | Place(b, blue);
                std::uint8_t* p = out + static_cast<std::size_t>(x + i) * outBytes;
                for (int k = 0; k < outBytes; ++k) // written least significant byte first
                    p[k] = static_cast<std::uint8_t>(pixel >> (8 * k));
            }
        }
    }
}

} // namespace posix::display::x11
