// GetDIBits: a device bitmap's pixels as a DIB of 1, 4, 8, 16, 24 or 32 bpp (16 and 32 also
// with bit fields, 4 and 8 also run-length encoded, as Windows drivers that support it do),
// and the sizing call that completes a header. 1, 4 and
// 8 bpp use the standard tables, whatever palette the DC holds, as Windows does.
#include "dc_surface.h"
#include "display/pixel_format.h"
#include "objects.h"
#include "pixels.h"
#include "rle_encode.h"
#include "system_palette.h"

#include <algorithm>
#include <bit>
#include <cstdlib>
#include <cstring>
#include <utility>

using namespace posix::gdi;

namespace
{

constexpr size_t kInfoHeaderSize = sizeof(BITMAPINFOHEADER);

bool IsDepth(int bits)
{
    return bits == 1 || bits == 4 || bits == 8 || bits == 16 || bits == 24 || bits == 32;
}

std::uint32_t Pack(BYTE value, DWORD mask)
{
    if (mask == 0)
        return 0;
    const int shift = std::countr_zero(mask);
    const int width = std::popcount(mask >> shift);
    const std::uint32_t scaled =
        width >= 8 ? std::uint32_t{value} << (width - 8) : std::uint32_t{value} >> (8 - width);
    return (scaled << shift) & mask;
}

// How a DIB of the requested format shows each bitmap pixel.
class DibEncoder
{
public:
    DibEncoder(const PixelView& source, int bitCount, std::span<const COLORREF> table,
               std::array<DWORD, 3> masks)
        : source_(source), bitCount_(bitCount), table_(table), masks_(masks)
    {
        // A palette bitmap read at its own depth keeps its indexes.
        sameIndexes_ =
            bitCount <= 8 && source.bitsPerPixel == bitCount &&
            std::equal(table.begin(), table.end(), source.palette.begin(), source.palette.end());
        if (bitCount == 1 && source.bitsPerPixel == 1)
            sameIndexes_ = true;
        // A 32-bpp bitmap read as 8-8-8 at 32 bpp comes back as it is, its unused byte too.
        sameRaw_ = bitCount == 32 && source.bitsPerPixel == 32 &&
                   masks == std::array<DWORD, 3>{0xFF0000, 0x00FF00, 0x0000FF};
    }

    std::uint32_t operator()(std::uint32_t raw) const
    {
        if (sameIndexes_ || sameRaw_)
            return raw;
        const COLORREF color = DecodeColor(source_, raw);
        if (bitCount_ <= 8)
        {
            // 8 bpp matches the channel cells' centres, which suits the colour cube.
            const COLORREF probe = bitCount_ == 8
                                       ? RGB(static_cast<BYTE>((GetRValue(color) & ~7) + 4),
                                             static_cast<BYTE>((GetGValue(color) & ~7) + 4),
                                             static_cast<BYTE>((GetBValue(color) & ~7) + 4))
                                       : color;
            return static_cast<std::uint32_t>(NearestIndex(table_, probe));
        }
        if (bitCount_ == 24)
            return (std::uint32_t{GetRValue(color)} << 16) | (GetGValue(color) << 8) |
                   GetBValue(color);
        return Pack(GetRValue(color), masks_[0]) | Pack(GetGValue(color), masks_[1]) |
               Pack(GetBValue(color), masks_[2]);
    }

private:
    const PixelView& source_;
    int bitCount_;
    std::span<const COLORREF> table_;
    std::array<DWORD, 3> masks_;
    bool sameIndexes_ = false;
    bool sameRaw_ = false;
};

void PutPixel(std::span<BYTE> row, int x, int bitCount, std::uint32_t value)
{
    const auto px = static_cast<size_t>(x);
    switch (bitCount)
    {
    case 1:
        row[px / 8] = static_cast<BYTE>(row[px / 8] | ((value & 1) << (7 - px % 8)));
        return;
    case 4:
        row[px / 2] = static_cast<BYTE>(row[px / 2] | ((value & 0xF) << (px % 2 ? 0 : 4)));
        return;
    case 8:
        row[px] = static_cast<BYTE>(value);
        return;
    default:
        const size_t bytes = static_cast<size_t>(bitCount) / 8;
        for (size_t i = 0; i < bytes; ++i)
            row[px * bytes + i] = static_cast<BYTE>(value >> (8 * i));
        return;
    }
}

// The run-length stream of lines [0, cLines) (bottom-up); the sizing call reports its size.
// The bits call needs start 0 and a biSizeImage of 0 (trusted) or at least the stream's size.
int RunLengthBits(BITMAPINFOHEADER& header, const PixelView& view, const DibEncoder& encode,
                  UINT start, UINT cLines, LPVOID lpvBits)
{
    const LONG height = header.biHeight;
    const UINT lines = lpvBits ? std::min(cLines, static_cast<UINT>(height)) : height;
    if (lpvBits && start != 0)
    {
        SetError(kErrorInvalidParameter);
        return 0;
    }
    std::vector<std::vector<BYTE>> rows(lines,
                                        std::vector<BYTE>(static_cast<size_t>(header.biWidth)));
    for (UINT line = 0; line < lines; ++line)
    {
        const int y = static_cast<int>(height) - 1 - static_cast<int>(line);
        for (LONG x = 0; x < header.biWidth; ++x)
            if (view.Contains(x, y))
                rows[line][static_cast<size_t>(x)] = static_cast<BYTE>(encode(ReadRaw(view, x, y)));
    }
    const std::vector<BYTE> stream = EncodeRunLength(rows, header.biCompression == BI_RLE4);
    if (!lpvBits)
    {
        header.biSizeImage = static_cast<DWORD>(stream.size());
        return 1;
    }
    if (header.biSizeImage != 0 && header.biSizeImage < stream.size())
    {
        SetError(kErrorInvalidParameter);
        return 0;
    }
    std::copy(stream.begin(), stream.end(), static_cast<BYTE*>(lpvBits));
    header.biSizeImage = static_cast<DWORD>(stream.size());
    return static_cast<int>(lines);
}

} // namespace

int WINAPI GetDIBits(HDC hdc, HBITMAP hbm, UINT start, UINT cLines, LPVOID lpvBits,
                     LPBITMAPINFO lpbmi, UINT usage)
{
    BitmapObject* bitmap = LookupAs<BitmapObject>(hbm);
    if (!LookupDc(hdc) || !bitmap)
    {
        SetError(kErrorInvalidHandle);
        return 0;
    }
    if (!lpbmi || usage != DIB_RGB_COLORS || lpbmi->bmiHeader.biSize < kInfoHeaderSize)
    {
        SetError(kErrorInvalidParameter);
        return 0;
    }
    BITMAPINFOHEADER& header = lpbmi->bmiHeader;
    Surface& surface = bitmap->surface;
    if (header.biBitCount == 0)
    {
        // Only a query of the bitmap's own format, with no colour table or masks.
        if (lpvBits)
            return 0;
        header.biWidth = surface.width;
        header.biHeight = surface.height;
        header.biPlanes = 1;
        header.biBitCount = static_cast<WORD>(surface.bitsPerPixel);
        // 16 (5-6-5, as Windows display drivers report it) and 32 bpp come as bit fields.
        header.biCompression =
            surface.bitsPerPixel >= 16 && surface.bitsPerPixel != 24 ? BI_BITFIELDS : BI_RGB;
        header.biSizeImage = static_cast<DWORD>(
            posix::display::RowStride(static_cast<size_t>(surface.width),
                                      static_cast<size_t>(surface.bitsPerPixel)) *
            surface.height);
        header.biXPelsPerMeter = 0;
        header.biYPelsPerMeter = 0;
        header.biClrUsed = 0;
        header.biClrImportant = 0;
        return 1;
    }
    const int bitCount = header.biBitCount;
    const bool fields = header.biCompression == BI_BITFIELDS;
    const bool runLength = (header.biCompression == BI_RLE8 && bitCount == 8) ||
                           (header.biCompression == BI_RLE4 && bitCount == 4);
    if (!IsDepth(bitCount) || (header.biCompression != BI_RGB && !fields && !runLength) ||
        (fields && bitCount != 16 && bitCount != 32) || header.biWidth <= 0 ||
        header.biHeight == 0 || (runLength && header.biHeight < 0))
    {
        SetError(kErrorInvalidParameter);
        return 0;
    }
    const LONG width = header.biWidth;
    const LONG height = std::abs(header.biHeight);
    const size_t stride =
        posix::display::RowStride(static_cast<size_t>(width), static_cast<size_t>(bitCount));

    // The colour table (or the masks of a 40-byte header) sits right after biSize bytes.
    std::span<const COLORREF> table;
    if (bitCount <= 8)
        table = surface.bitsPerPixel == bitCount && bitCount != 1
                    ? ViewOf(std::as_const(surface)).palette
                    : StandardTable(bitCount);
    const bool masksAfterHeader = fields && header.biSize == kInfoHeaderSize;
    const size_t extra =
        table.size() * sizeof(RGBQUAD) + (masksAfterHeader ? 3 * sizeof(DWORD) : 0);
    const std::span<BYTE> info(reinterpret_cast<BYTE*>(lpbmi), header.biSize + extra);
    const std::span<BYTE> slots = info.subspan(header.biSize);
    std::array<DWORD, 3> masks = bitCount == 16
                                     ? std::array<DWORD, 3>{0x7C00, 0x03E0, 0x001F}
                                     : std::array<DWORD, 3>{0xFF0000, 0x00FF00, 0x0000FF};
    if (fields)
    {
        // Masks follow a 40-byte header and open the larger ones: offset 40 either way.
        const std::span<BYTE> maskBytes = info.subspan(kInfoHeaderSize, sizeof masks);
        std::array<DWORD, 3> given{};
        std::memcpy(given.data(), maskBytes.data(), sizeof given);
        if (given[0] || given[1] || given[2])
            masks = given;
        else
        {
            if (bitCount == 16)
                masks = {0xF800, 0x07E0, 0x001F};
            std::memcpy(maskBytes.data(), masks.data(), sizeof masks);
        }
    }
    for (size_t i = 0; i < table.size(); ++i)
    {
        const COLORREF c = table[i];
        slots[i * 4] = GetBValue(c);
        slots[i * 4 + 1] = GetGValue(c);
        slots[i * 4 + 2] = GetRValue(c);
        slots[i * 4 + 3] = 0;
    }
    header.biClrUsed = 0;
    const PixelView view = ViewOf(std::as_const(surface));
    const DibEncoder encode(view, bitCount, table, masks);
    if (runLength)
        return RunLengthBits(header, view, encode, start, cLines, lpvBits);
    header.biSizeImage = static_cast<DWORD>(stride * static_cast<size_t>(height));
    if (!lpvBits)
        return 1;

    if (start >= static_cast<UINT>(height))
        return 0;
    const UINT lines = std::min(cLines, static_cast<UINT>(height) - start);
    const std::span<BYTE> out(static_cast<BYTE*>(lpvBits), stride * lines);
    std::fill(out.begin(), out.end(), BYTE{0});
    const bool topDown = header.biHeight < 0;
    for (UINT line = 0; line < lines; ++line)
    {
        const int scan = static_cast<int>(start + line);
        const int y = topDown ? scan : static_cast<int>(height) - 1 - scan;
        const std::span<BYTE> row = out.subspan(line * stride, stride);
        for (int x = 0; x < width; ++x)
            if (view.Contains(x, y))
                PutPixel(row, x, bitCount, encode(ReadRaw(view, x, y)));
    }
    return static_cast<int>(lines);
}
