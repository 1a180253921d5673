/*
 * Builds picture files byte by byte, with pixel values computed from the coordinates so that equal
 * arguments give equal bytes. The two BMP makers start with Headers, append their pixel data and
 * call Finish last, because only then is the file size known. MakeRle16File writes a different
 * layout, with its own short header and a length before each row.
 */
#include "bmp_files.h"

#include <algorithm>
#include <cstring>

namespace bench
{
namespace
{

// Low byte first, as BMP stores its numbers: 0x1234 becomes 34 12.
void Put16(Bytes& out, unsigned value)
{
    out.push_back(static_cast<BYTE>(value));
    out.push_back(static_cast<BYTE>(value >> 8));
}

void Put32(Bytes& out, DWORD value)
{
    Put16(out, value & 0xFFFF);
    Put16(out, value >> 16);
}

std::size_t Stride(int width, int bitCount)
{
    // Rounds a row up to whole 4-byte units: 3 pixels at 24 bits are 72 bits, (72 + 31) / 32 = 3
    // units, so 12 bytes.
    return ((static_cast<std::size_t>(width) * bitCount + 31) / 32) * 4;
}

// File header, 40-byte info header and colour table; bfSize is patched once the bits are in.
Bytes Headers(int width, int height, int bitCount, DWORD compression)
{
    const DWORD colors = bitCount == 8 ? 256 : 0;
    // Pixels start at 14 + 40 + 1024 = 1078 with a palette, at 54 without.
    const DWORD offBits = 14 + 40 + colors * 4;
    Bytes out;
    out.push_back('B');
    out.push_back('M');
    Put32(out, 0);
    Put32(out, 0);
    Put32(out, offBits);
    Put32(out, 40);
    Put32(out, static_cast<DWORD>(width));
    Put32(out, static_cast<DWORD>(height));
    Put16(out, 1);
    Put16(out, static_cast<unsigned>(bitCount));
    Put32(out, compression);
    // Zero is allowed as the image size of uncompressed data; MakeRle8Bmp fills it in later.
    Put32(out, 0);
    Put32(out, 2835);
    Put32(out, 2835);
    Put32(out, colors);
    Put32(out, 0);
    // Entry 1 is 0x0001FE07, stored as blue 07, green FE, red 01 and a zero byte.
    for (DWORD i = 0; i < colors; ++i)
        Put32(out, (i << 16) | ((255 - i) << 8) | ((i * 7) & 0xFF)); // 0x00RRGGBB
    return out;
}

void Finish(Bytes& out)
{
    // The size field follows the two letters, at offset 2; memcpy is used because that address
    // need not be aligned for a DWORD.
    const auto size = static_cast<DWORD>(out.size());
    std::memcpy(out.data() + 2, &size, sizeof(size));
}

// The length of the run starting at x on row y: 4 to 35 pixels.
int RunLength(int x, int y)
{
    // The mask gives 0 to 31. At x = 8, y = 0 it is 104 & 31 = 8, so the run is 12. Callers cut it
    // to the pixels left in the row.
    return 4 + ((x * 13 + y * 7) & 31);
}

} // namespace

std::size_t PixelBytes(int width, int height, int bitCount)
{
    return Stride(width, bitCount) * static_cast<std::size_t>(height);
}

Bytes MakeBmp(int width, int height, int bitCount)
{
    Bytes out = Headers(width, height, bitCount, BI_RGB);
    const std::size_t stride = Stride(width, bitCount);
    const std::size_t bytesPerPixel = static_cast<std::size_t>(bitCount) / 8;
    for (int y = 0; y < height; ++y)
    {
        const std::size_t rowStart = out.size();
        // Growing the vector zeroes the new bytes, which leaves the row's padding at zero.
        out.resize(rowStart + stride);
        // The sum wraps at 256: x = 100, c = 2, y = 10 gives 310, stored as 54.
        for (std::size_t x = 0; x < static_cast<std::size_t>(width); ++x)
            for (std::size_t c = 0; c < bytesPerPixel; ++c)
                out[rowStart + x * bytesPerPixel + c] = static_cast<BYTE>(x * (c + 1) + y);
    }
    Finish(out);
    return out;
}

Bytes MakeRle8Bmp(int width, int height)
{
    Bytes out = Headers(width, height, 8, BI_RLE8);
    const std::size_t bitsStart = out.size();
    for (int y = 0; y < height; ++y)
    {
        int x = 0;
        while (x < width)
        {
            // True at the start of a row at least 8 wide; further on, only when a run ends exactly
            // on a multiple of 64. After a zero byte, counts below 3 are escape codes, so a
            // literal run could not be that short.
            if (x % 64 == 0 && width - x >= 8)
            {
                out.push_back(0); // absolute run of 8, already of even length
                out.push_back(8);
                for (int i = 0; i < 8; ++i)
                    out.push_back(static_cast<BYTE>(x + i + y));
                x += 8;
                continue;
            }
            const int run = std::min(RunLength(x, y), width - x);
            out.push_back(static_cast<BYTE>(run));
            out.push_back(static_cast<BYTE>(x ^ y));
            x += run;
        }
        out.push_back(0);
        out.push_back(y + 1 == height ? 1 : 0); // end of picture, else end of line
    }
    // Compressed data needs its real length in the header, 20 bytes into the info header that
    // follows the 14-byte file header.
    const auto sizeImage = static_cast<DWORD>(out.size() - bitsStart);
    std::memcpy(out.data() + 14 + 20, &sizeImage, sizeof(sizeImage));
    Finish(out);
    return out;
}

Bytes MakeRle16File(int width, int height)
{
    Bytes out;
    Put32(out, static_cast<DWORD>(width));
    Put32(out, static_cast<DWORD>(height));
    Put32(out, 0);
    Bytes row;
    for (int y = 0; y < height; ++y)
    {
        row.clear();
        int x = 0;
        while (x < width)
        {
            if (x % 64 == 0 && width - x >= 8)
            {
                row.push_back(8); // eight literal values
                for (int i = 0; i < 8; ++i)
                    row.push_back(static_cast<BYTE>((x + i + y) & 15));
                x += 8;
                continue;
            }
            const int run = std::min(RunLength(x, y), width - x);
            // The high bit marks a run and the low seven hold its length, so 12 becomes 0x8C. The
            // longest run, 35, fits. Literal counts leave the bit clear, and a zero byte ends the
            // row.
            row.push_back(static_cast<BYTE>(0x80 | run));
            row.push_back(static_cast<BYTE>((x ^ y) & 15));
            x += run;
        }
        row.push_back(0);
        // The row is collected separately because its length, end byte included, is written ahead
        // of it.
        Put32(out, static_cast<DWORD>(row.size()));
        out.insert(out.end(), row.begin(), row.end());
    }
    return out;
}

} // namespace bench
