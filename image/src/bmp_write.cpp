// The BMP writer. The image block is laid out as the file goes on after its file header
// (header, colour table, bits), so the second write takes it in one piece. The platform
// writes a colour table of its own depth behind the header (256 entries at 8 bits, whatever
// the caller's count) and its pixel indexes refer to that table, so the bits are fetched
// behind room for it, and the file carries that whole table when the caller's count is
// shorter. Everything the call takes is held by a scope and given back in reverse order on
// every way out, an exception passing through included.
#include "dibapi.h"
#include "locked_block.h"
#include "palette_select.h"
#include "row_bytes.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <optional>

namespace
{

constexpr DWORD kHeaderSize = sizeof(BITMAPINFOHEADER);
constexpr DWORD kFileHeaderSize = sizeof(BITMAPFILEHEADER);
constexpr WORD kSignature = 0x4D42; // "BM"
constexpr SIZE_T kSmallestBlock = sizeof(BITMAPINFO);
constexpr std::uint64_t kLargestBlock = 0xFFFFFFFF;

// Where the pieces of the image block go.
struct Layout
{
    DWORD given;      // the caller's colour entries
    DWORD entries;    // colour entries in the file: the caller's, or the platform's when more
    SIZE_T tableRoom; // bytes behind the header kept for the table the platform writes
    SIZE_T imageSize; // S, the uncompressed size
    SIZE_T blockSize; // header, table room and twice S
    SIZE_T BitsRoom(SIZE_T nBlockSize) const { return nBlockSize - kHeaderSize - tableRoom; }
};

DWORD PlatformTableEntries(WORD bitCount)
{
    return bitCount == 1 || bitCount == 4 || bitCount == 8 ? DWORD{1} << bitCount : 0;
}

// None when a size does not fit in 32 bits.
std::optional<Layout> LayoutOf(const BITMAPINFO& bmi, int nWidth, int nHeight)
{
    const WORD bitCount = bmi.bmiHeader.biBitCount;
    const DWORD given = LOWORD(GetBmpColorCount(bmi));
    const DWORD entries = std::max(given, PlatformTableEntries(bitCount));
    const std::uint64_t width = static_cast<std::uint64_t>(std::abs(std::int64_t{nWidth}));
    const std::uint64_t height = static_cast<std::uint64_t>(std::abs(std::int64_t{nHeight}));
    const std::uint64_t pixels = image::DibRowBytes(width, bitCount) * height;
    const std::uint64_t tableRoom = 4 * std::uint64_t{entries};
    const std::uint64_t block =
        std::max<std::uint64_t>(kHeaderSize + tableRoom + 2 * pixels, kSmallestBlock);
    if (block > kLargestBlock)
        return std::nullopt;
    return Layout{given, entries, static_cast<SIZE_T>(tableRoom), static_cast<SIZE_T>(pixels),
                  static_cast<SIZE_T>(block)};
}

// The display's depth as one of 1, 4, 8 or 24.
int DisplayDepth(CDC& dc)
{
    const int depth = dc.GetDeviceCaps(BITSPIXEL) * dc.GetDeviceCaps(PLANES);
    if (depth >= 24)
        return 24;
    if (depth >= 8)
        return 8;
    if (depth >= 4)
        return 4;
    return 1;
}

BITMAPINFOHEADER& HeaderOf(const image::LockedBlock& block)
{
    return *reinterpret_cast<BITMAPINFOHEADER*>(block.Bytes().data());
}

} // namespace

BOOL WriteBmpFile(CPalette* pPalette, CFile* pFile, BITMAPINFO* pBmi, const RGBQUAD* pColors,
                  HBITMAP hBitmap, BOOL bCompress, int nWidth, int nHeight)
{
    CClientDC dc(AfxGetMainWnd());
    // The platform reads and writes behind a header of biSize bytes: only 40 fits the block.
    if (hBitmap == nullptr || pBmi->bmiHeader.biSize != kHeaderSize)
        return FALSE;

    BITMAPINFOHEADER& caller = pBmi->bmiHeader;
    caller.biWidth = nWidth;
    caller.biHeight = nHeight;
    const std::optional<Layout> layout = LayoutOf(*pBmi, nWidth, nHeight);
    if (!layout)
        return FALSE;

    image::LockedBlock block(layout->blockSize);
    if (!block.Ok())
        return FALSE;
    std::memcpy(block.Bytes().data(), pBmi, sizeof *pBmi);
    const std::span<BYTE> table = block.Bytes().subspan(kHeaderSize);
    for (DWORD i = 0; i < layout->given; ++i)
    {
        table[4 * i] = pColors[i].rgbBlue;
        table[4 * i + 1] = pColors[i].rgbGreen;
        table[4 * i + 2] = pColors[i].rgbRed;
    }

    const image::ForegroundPalette selection(dc, pPalette);
    const auto lines = static_cast<UINT>(std::abs(nHeight));
    const WORD bitCount = caller.biBitCount;
    if (!bCompress || bitCount == 1 || bitCount == 24 || bitCount != DisplayDepth(dc))
    {
        HeaderOf(block).biCompression = BI_RGB;
        HeaderOf(block).biSizeImage = static_cast<DWORD>(layout->imageSize);
    }
    else
    {
        HeaderOf(block).biCompression = bitCount == 4 ? BI_RLE4 : BI_RLE8;
        if (::GetDIBits(dc.m_hDC, hBitmap, 0, lines, nullptr,
                        reinterpret_cast<LPBITMAPINFO>(block.Bytes().data()), DIB_RGB_COLORS) == 0)
            return FALSE;
        // Run-length data that needs more than the room of twice S gets it.
        const SIZE_T reported = HeaderOf(block).biSizeImage;
        if (reported > layout->BitsRoom(block.Bytes().size()) &&
            !block.Grow(kHeaderSize + layout->tableRoom + reported))
            return FALSE;
    }
    caller.biCompression = HeaderOf(block).biCompression;

    const DWORD clrUsed = HeaderOf(block).biClrUsed;
    const std::span<BYTE> bytes = block.Bytes();
    const std::span<BYTE> fetched = bytes.subspan(kHeaderSize + layout->tableRoom);
    if (::GetDIBits(dc.m_hDC, hBitmap, 0, lines, fetched.data(),
                    reinterpret_cast<LPBITMAPINFO>(bytes.data()), DIB_RGB_COLORS) == 0)
        return FALSE;
    // A shorter count than the table the indexes refer to would cut that table off.
    HeaderOf(block).biClrUsed = clrUsed < layout->entries ? 0 : clrUsed;
    const DWORD sizeImage = HeaderOf(block).biSizeImage;
    if (sizeImage > fetched.size())
        return FALSE;
    const DWORD tableBytes = 4 * layout->entries;
    std::memmove(bytes.subspan(kHeaderSize + tableBytes).data(), fetched.data(), sizeImage);

    BITMAPFILEHEADER fileHeader{};
    fileHeader.bfType = kSignature;
    fileHeader.bfSize = kFileHeaderSize + kHeaderSize + tableBytes + sizeImage;
    fileHeader.bfOffBits = kFileHeaderSize + kHeaderSize + tableBytes;
    // A file exception (or any other) leaves through the scopes above: the palette goes back,
    // the block is unlocked and freed, the context released, and the caller gets the exception.
    pFile->Write(&fileHeader, sizeof fileHeader);
    pFile->Write(bytes.data(), fileHeader.bfSize - kFileHeaderSize);
    return TRUE;
}
