// Conversions between device bitmaps and packed DIBs in movable global blocks. A block is
// only handed to the platform when it holds everything its header announces, so neither
// routine reads or writes past a block.
#include "dibapi.h"
#include "global_block.h"
#include "locked_block.h"
#include "row_bytes.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace
{

constexpr DWORD kHeaderSize = sizeof(BITMAPINFOHEADER);

// Bytes of the colour table, the low 16 bits of GetBmpPaletteSize as GetBmpBits steps over it.
DWORD TableBytes(const BITMAPINFOHEADER& header)
{
    BITMAPINFO info{};
    info.bmiHeader = header;
    return LOWORD(GetBmpPaletteSize(info));
}

// The three bit-field masks that a 40-byte header keeps between itself and the colour table.
DWORD MaskBytes(const BITMAPINFOHEADER& header)
{
    return header.biCompression == BI_BITFIELDS && header.biSize == kHeaderSize ? 3 * sizeof(DWORD)
                                                                                : 0;
}

std::uint64_t UncompressedSize(const BITMAPINFOHEADER& header)
{
    const std::uint64_t width = static_cast<std::uint64_t>(std::abs(std::int64_t{header.biWidth}));
    const std::uint64_t height =
        static_cast<std::uint64_t>(std::abs(std::int64_t{header.biHeight}));
    return image::DibRowBytes(width, header.biBitCount) * height;
}

// Whether a block of nBlockSize bytes holds the header, masks, colour table and pixels its
// header announces (run-length data: biSizeImage bytes).
bool HoldsWholeDib(const BYTE* pBlock, SIZE_T nBlockSize)
{
    if (nBlockSize < kHeaderSize)
        return false;
    BITMAPINFOHEADER header;
    std::memcpy(&header, pBlock, sizeof header);
    if (header.biSize < kHeaderSize)
        return false;
    const bool runLength = header.biCompression == BI_RLE8 || header.biCompression == BI_RLE4;
    const std::uint64_t bits =
        std::uint64_t{header.biSize} + MaskBytes(header) + TableBytes(header);
    const std::uint64_t pixels = runLength ? header.biSizeImage : UncompressedSize(header);
    return bits + pixels <= nBlockSize;
}

WORD DibBitCount(const BITMAP& bm)
{
    const auto bits = static_cast<WORD>(bm.bmPlanes * bm.bmBitsPixel);
    if (bits <= 1)
        return 1;
    if (bits <= 4)
        return 4;
    if (bits <= 8)
        return 8;
    return 24;
}

// Selects a palette in the foreground and realizes; puts the one before back in the
// background and realizes again.
class ReadingPalette
{
public:
    ReadingPalette(HDC hDC, HPALETTE hPal)
        : m_hDC(hDC), m_hOldPal(::SelectPalette(hDC, hPal, FALSE))
    {
        ::RealizePalette(hDC);
    }
    ~ReadingPalette()
    {
        ::SelectPalette(m_hDC, m_hOldPal, TRUE);
        ::RealizePalette(m_hDC);
    }
    ReadingPalette(const ReadingPalette&) = delete;
    ReadingPalette& operator=(const ReadingPalette&) = delete;

private:
    HDC m_hDC;
    HPALETTE m_hOldPal;
};

} // namespace

HBITMAP BitmapFromDib(HDC hDC, HGLOBAL hDib, HPALETTE hPal)
{
    if (hDib == nullptr || hDC == nullptr)
        return nullptr;
    const image::GlobalLockScope lock(hDib);
    if (lock.Data() == nullptr || !HoldsWholeDib(lock.Data(), ::GlobalSize(hDib)))
        return nullptr;
    const auto pInfo = reinterpret_cast<LPBITMAPINFO>(lock.Data());
    const LPBYTE pBits = GetBmpBits(pInfo) + MaskBytes(pInfo->bmiHeader);

    const HPALETTE hOldPal = hPal != nullptr ? ::SelectPalette(hDC, hPal, FALSE) : nullptr;
    ::RealizePalette(hDC);
    const HBITMAP hBitmap =
        ::CreateDIBitmap(hDC, &pInfo->bmiHeader, CBM_INIT, pBits, pInfo, DIB_RGB_COLORS);
    if (hOldPal != nullptr)
        ::SelectPalette(hDC, hOldPal, FALSE);
    return hBitmap;
}

HGLOBAL DibFromBitmap(HDC hDC, HBITMAP hBitmap, HPALETTE hPal)
{
    if (hBitmap == nullptr || hDC == nullptr)
        return nullptr;
    BITMAP bm{};
    if (::GetObjectW(hBitmap, sizeof bm, &bm) == 0)
        return nullptr;
    if (hPal == nullptr)
        hPal = static_cast<HPALETTE>(::GetStockObject(DEFAULT_PALETTE));

    BITMAPINFOHEADER header{};
    header.biSize = kHeaderSize;
    header.biWidth = bm.bmWidth;
    header.biHeight = bm.bmHeight;
    header.biPlanes = 1;
    header.biBitCount = DibBitCount(bm);
    header.biCompression = BI_RGB;

    const ReadingPalette palette(hDC, hPal);
    const DWORD tableBytes = TableBytes(header);
    image::LockedBlock block(kHeaderSize + tableBytes);
    if (!block.Ok())
        return nullptr;
    std::memcpy(block.Bytes().data(), &header, sizeof header);
    ::GetDIBits(hDC, hBitmap, 0, static_cast<UINT>(header.biHeight), nullptr,
                reinterpret_cast<LPBITMAPINFO>(block.Bytes().data()), DIB_RGB_COLORS);
    std::memcpy(&header, block.Bytes().data(), sizeof header);

    // The pixel room is never less than the rows the bits call writes, whatever the platform
    // reported; a header it changed in size or colour count is not trusted.
    const std::uint64_t rows = UncompressedSize(
        {kHeaderSize, bm.bmWidth, bm.bmHeight, 1, DibBitCount(bm), BI_RGB, 0, 0, 0, 0, 0});
    const std::uint64_t total =
        std::uint64_t{kHeaderSize} + tableBytes + std::max<std::uint64_t>(header.biSizeImage, rows);
    if (header.biSize != kHeaderSize || TableBytes(header) != tableBytes || total > 0xFFFFFFFF)
        return nullptr;
    if (!block.Grow(static_cast<SIZE_T>(total)))
        return nullptr;
    const std::span<BYTE> bytes = block.Bytes();
    if (::GetDIBits(hDC, hBitmap, 0, static_cast<UINT>(header.biHeight),
                    bytes.subspan(kHeaderSize + tableBytes).data(),
                    reinterpret_cast<LPBITMAPINFO>(bytes.data()), DIB_RGB_COLORS) == 0)
        return nullptr;
    return block.Release();
}
