// CreateDIBitmap with any header fields, colour table and bits, run-length data above all: the
// first byte chooses the compression (as given, BI_RLE8, BI_RLE4 or bit fields), the display
// depth and whether the bitmap's size comes from a second header. Run-length data is as long
// as biSizeImage says (cut to the bytes there are), uncompressed bits as long as the rows.
#include "fuzz_support.h"

#include <cstdlib>

namespace
{

using namespace fuzzing;

constexpr std::size_t kLargestHeader = 124;
constexpr std::size_t kInfoRoom = kLargestHeader + 3 * sizeof(DWORD) + 256 * sizeof(RGBQUAD);
// Uncompressed rows the fuzzer may ask for; beyond it an input is not tried.
constexpr std::uint64_t kMaxRowBytes = 256u << 10;

BITMAPINFOHEADER& HeaderOf(std::vector<BYTE>& info)
{
    return *reinterpret_cast<BITMAPINFOHEADER*>(info.data());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    CInput input({data, size});
    const std::uint8_t mode = input.Byte();
    UseDisplay(mode & 0x20 ? 8 : 32);

    std::vector<BYTE> info(kInfoRoom);
    const std::span<const std::uint8_t> fields = input.Take(kInfoRoom);
    std::copy(fields.begin(), fields.end(), info.begin());
    BITMAPINFOHEADER& header = HeaderOf(info);
    switch (mode & 3)
    {
    case 1:
        header.biCompression = BI_RLE8;
        header.biBitCount = 8;
        break;
    case 2:
        header.biCompression = BI_RLE4;
        header.biBitCount = 4;
        break;
    case 3:
        header.biCompression = BI_BITFIELDS;
        header.biBitCount = mode & 4 ? 16 : 32;
        break;
    default:
        break;
    }
    // The bitmap's own size: from the DIB's header, or from a second header of bounded size.
    BITMAPINFOHEADER sizeHeader = header;
    if (mode & 0x10)
    {
        sizeHeader.biWidth = static_cast<LONG>(input.Dword() % 1024) - 8;
        sizeHeader.biHeight = static_cast<LONG>(input.Dword() % 1024) - 512;
    }

    std::vector<BYTE> bits(input.Rest().begin(), input.Rest().end());
    const bool runLength = header.biCompression == BI_RLE8 || header.biCompression == BI_RLE4;
    if (runLength)
        header.biSizeImage = std::min<DWORD>(header.biSizeImage, static_cast<DWORD>(bits.size()));
    else if (header.biWidth > 0 && header.biBitCount <= 32)
    {
        const std::uint64_t stride =
            (static_cast<std::uint64_t>(header.biWidth) * header.biBitCount + 31) / 32 * 4;
        const std::uint64_t rows = static_cast<std::uint64_t>(std::llabs(header.biHeight));
        if (stride * rows > kMaxRowBytes)
            return 0;
        bits.resize(stride * rows);
    }
    else
        return 0;
    if (bits.empty())
        bits.push_back(0);

    const Live before = LiveNow();
    const HDC hDC = ::GetDC(nullptr);
    const HBITMAP hBitmap =
        ::CreateDIBitmap(hDC, &sizeHeader, CBM_INIT, bits.data(),
                         reinterpret_cast<const BITMAPINFO*>(info.data()), DIB_RGB_COLORS);
    ::ReleaseDC(nullptr, hDC);
    if (hBitmap)
    {
        const std::vector<DWORD> pixels = ReadPixels(hBitmap);
        Check(pixels.size() == static_cast<std::size_t>(sizeHeader.biWidth) *
                                   static_cast<std::size_t>(std::llabs(sizeHeader.biHeight)),
              "the bitmap is not the size its header asks");
        ::DeleteObject(hBitmap);
    }
    Check(LiveNow() == before, "CreateDIBitmap left an object alive");
    EndInput();
    return 0;
}
