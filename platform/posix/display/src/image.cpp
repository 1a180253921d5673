// Window and screen images: allocation, and row spans copied between images of one format.
#include "image.h"

#include "display/pixel_format.h"

#include <cstring>
#include <new>

namespace posix::display
{

namespace
{

// Sizes and allocates pixel storage, and copies part of a row between two images of equal depth.
// MakeImage stores the geometry that CopyRowSpan later uses to find a row, at stride times row
// number. Depths of 8 and up are copied as bytes. At 1 and 4 bpp the two spans may start at
// different bits of a byte, so each pixel goes through ReadPacked and WritePacked.
constexpr long long kMaxImageBytes = 256LL * 1024 * 1024;

// Pixel x of a 1 or 4 bpp row, and writing it back.
unsigned ReadPacked(const std::uint8_t* row, int bpp, int x)
{
    // The leftmost pixel is the highest bit: x = 10 is byte 1, shifted right by 5.
    if (bpp == 1)
        return (row[x / 8] >> (7 - x % 8)) & 1u;
    return (row[x / 2] >> (x % 2 ? 0 : 4)) & 0xFu;
}

void WritePacked(std::uint8_t* row, int bpp, int x, unsigned value)
{
    if (bpp == 1)
    {
        // For x = 10 the mask is 0x20, and the other seven pixels of byte 1 keep their values.
        const auto mask = static_cast<std::uint8_t>(0x80u >> (x % 8));
        row[x / 8] = static_cast<std::uint8_t>(value ? row[x / 8] | mask : row[x / 8] & ~mask);
        return;
    }
    std::uint8_t& byte = row[x / 2];
    byte = x % 2 ? static_cast<std::uint8_t>((byte & 0xF0) | (value & 0xF))
                 : static_cast<std::uint8_t>((byte & 0x0F) | ((value & 0xF) << 4));
}

} // namespace

bool MakeImage(Framebuffer& image, int width, int height, int bitsPerPixel)
{
    if (width <= 0 || height <= 0)
        return false;
    const auto stride = static_cast<long long>(
        RowStride(static_cast<std::size_t>(width), static_cast<std::size_t>(bitsPerPixel)));
    // Computed in long long, since the product can exceed an int. A stride of 32768 with 8192 rows
    // is exactly the limit and passes.
    if (stride * height > kMaxImageBytes)
        return false;
    try
    {
        image.bits = PixelBytes(static_cast<std::size_t>(stride * height));
    }
    catch (const std::bad_alloc&)
    {
        image.bits.clear();
        return false;
    }
    // The geometry changes only after the allocation has succeeded.
    image.width = width;
    image.height = height;
    image.bitsPerPixel = bitsPerPixel;
    image.stride = static_cast<int>(stride);
    return true;
}

void CopyRowSpan(Framebuffer& dest, int dx, int dy, const Framebuffer& source, int sx, int sy,
                 int width)
{
    std::uint8_t* to = dest.bits.data() + static_cast<std::size_t>(dy) * dest.stride;
    const std::uint8_t* from = source.bits.data() + static_cast<std::size_t>(sy) * source.stride;
    const int bpp = dest.bitsPerPixel;
    if (bpp >= 8)
    {
        // 24 bpp gives 3 bytes a pixel. memcpy needs spans that do not overlap, which matters when
        // dest and source are one image.
        const std::size_t bytes = static_cast<std::size_t>(bpp / 8);
        std::memcpy(to + dx * bytes, from + sx * bytes, width * bytes);
        return;
    }
    for (int i = 0; i < width; ++i)
        WritePacked(to, bpp, dx + i, ReadPacked(from, bpp, sx + i));
}

} // namespace posix::display
