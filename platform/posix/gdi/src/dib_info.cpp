// DIB headers (40, 108 and 124 bytes and the sizes between), colour tables and the sizes of
// their pixel data.
#include "dib_info.h"
#include "byte_reader.h"
#include "gdi_limits.h"
#include "objects.h"

namespace posix::gdi
{
namespace
{

constexpr DWORD kInfoHeaderSize = 40;
constexpr DWORD kLargestHeaderSize = 124;

bool IsDepth(int bits)
{
    return bits == 1 || bits == 4 || bits == 8 || bits == 16 || bits == 24 || bits == 32;
}

size_t TableEntries(int bitCount, DWORD clrUsed)
{
    if (bitCount <= 8)
    {
        const size_t full = size_t{1} << bitCount;
        return clrUsed == 0 || clrUsed > full ? full : clrUsed;
    }
    return clrUsed;
}

bool Fail()
{
    SetError(kErrorInvalidParameter);
    return false;
}

} // namespace

bool ParseDibInfo(std::span<const BYTE> bytes, DibInfo& info)
{
    bytes::ByteReader reader(bytes);
    const auto size = reader.U32();
    const auto width = reader.S32();
    const auto height = reader.S32();
    const auto planes = reader.U16();
    const auto bitCount = reader.U16();
    const auto compression = reader.U32();
    const auto sizeImage = reader.U32();
    reader.Skip(8); // pixels per metre
    const auto clrUsed = reader.U32();
    if (!size || !clrUsed || !planes || *size < kInfoHeaderSize || *size > kLargestHeaderSize)
        return Fail();
    if (*width <= 0 || *width > kMaxDimension || *height == 0 || *height > kMaxDimension ||
        *height < -kMaxDimension || !IsDepth(*bitCount))
        return Fail();
    info.headerSize = *size;
    info.width = *width;
    info.height = *height < 0 ? -*height : *height;
    info.topDown = *height < 0;
    info.bitCount = *bitCount;
    info.compression = *compression;
    info.sizeImage = *sizeImage;
    switch (info.compression)
    {
    case BI_RGB:
        if (*planes == 0) // refused, as Wine's GDI does; run-length headers may leave it 0
            return Fail();
        break;
    case BI_RLE8:
    case BI_RLE4:
        // Run-length DIBs are bottom-up, and their data is as long as biSizeImage says.
        if (info.bitCount != (info.compression == BI_RLE8 ? 8 : 4) || info.topDown ||
            info.sizeImage == 0)
            return Fail();
        break;
    case BI_BITFIELDS:
        if (*planes == 0 || (info.bitCount != 16 && info.bitCount != 32))
            return Fail();
        break;
    default:
        return Fail();
    }

    // The masks follow a 40-byte header and open the larger ones: the same place either way.
    if (!reader.Seek(kInfoHeaderSize))
        return Fail();
    if (info.compression == BI_BITFIELDS)
    {
        for (DWORD& mask : info.masks)
            mask = reader.U32().value_or(0);
        if (info.masks[0] == 0 && info.masks[1] == 0 && info.masks[2] == 0)
            return Fail();
    }
    else if (info.bitCount == 16)
        info.masks = {0x7C00, 0x03E0, 0x001F};
    else
        info.masks = {0xFF0000, 0x00FF00, 0x0000FF};

    size_t tableStart = info.headerSize;
    if (info.compression == BI_BITFIELDS && info.headerSize == kInfoHeaderSize)
        tableStart += 3 * sizeof(DWORD);
    if (!reader.Seek(tableStart))
        return Fail();
    const size_t entries = TableEntries(info.bitCount, *clrUsed);
    if (entries > reader.Remaining() / sizeof(RGBQUAD))
        return Fail();
    const std::span<const BYTE> table = *reader.Take(entries * sizeof(RGBQUAD));
    info.colors.clear();
    // Above 8 bpp the table is an optimisation only; true-colour pixels carry RGB.
    if (info.bitCount <= 8)
    {
        info.colors.reserve(entries);
        for (size_t i = 0; i < table.size(); i += sizeof(RGBQUAD))
            info.colors.push_back(RGB(table[i + 2], table[i + 1], table[i]));
    }
    info.infoBytes = reader.Position();
    return true;
}

std::span<const BYTE> InfoBytes(const BITMAPINFO* info)
{
    if (!info)
        return {};
    const auto* start = reinterpret_cast<const BYTE*>(info);
    // The fixed part first, then as much as its fields say follows.
    BITMAPINFOHEADER header{};
    bytes::ByteReader first(std::span<const BYTE>(start, sizeof header));
    const auto size = first.U32();
    if (!size || *size < kInfoHeaderSize || *size > kLargestHeaderSize)
        return {};
    header.biSize = *size;
    first.Skip(10);
    header.biBitCount = first.U16().value_or(0);
    header.biCompression = first.U32().value_or(0);
    first.Skip(12);
    header.biClrUsed = first.U32().value_or(0);
    size_t total = header.biSize;
    if (header.biCompression == BI_BITFIELDS && header.biSize == kInfoHeaderSize)
        total += 3 * sizeof(DWORD);
    const size_t entries = header.biBitCount <= 8 || header.biClrUsed <= 256
                               ? TableEntries(header.biBitCount, header.biClrUsed)
                               : 0;
    total += entries * sizeof(RGBQUAD);
    return {start, total};
}

size_t BitsBytes(const DibInfo& info, int lines)
{
    if (info.RunLength())
        return info.sizeImage;
    return info.Stride() * static_cast<size_t>(lines);
}

bool DecodableSize(const DibInfo& info)
{
    // A header alone can announce far more pixels than any bitmap holds: refuse before taking
    // room for them.
    if (static_cast<long long>(info.width) * info.height > kMaxDecodedPixels)
    {
        SetError(kErrorNotEnoughMemory);
        return false;
    }
    return true;
}

} // namespace posix::gdi
