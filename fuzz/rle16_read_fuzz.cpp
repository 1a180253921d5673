// ReadRle16File over any bytes as the file: a bitmap of the header's size whose pixels read
// back, or null with the caller's header and colours untouched (or whole, when only the
// bitmap could not be made); nothing left allocated.
#include "dibapi.h"
#include "fuzz_support.h"
#include "memory_file.h"

#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace fuzzing;
    UseDisplay(size % 2 ? 8 : 32);
    const Live before = LiveNow();
    {
        imagetest::CMemoryFile file(std::vector<BYTE>(data, data + size));
        BITMAPINFOHEADER header;
        RGBQUAD colors[16];
        std::memset(&header, 0x5A, sizeof header);
        std::memset(colors, 0x5A, sizeof colors);
        const HBITMAP hBitmap = ReadRle16File(nullptr, &file, &header, colors);
        if (hBitmap)
        {
            const std::vector<DWORD> pixels = ReadPixels(hBitmap);
            Check(pixels.size() == static_cast<std::size_t>(header.biWidth) *
                                       static_cast<std::size_t>(header.biHeight),
                  "the bitmap is not the header's size");
            ::DeleteObject(hBitmap);
        }
        else
        {
            // Untouched, or (when the bitmap alone could not be made) the whole 4-bit header.
            BITMAPINFOHEADER untouchedHeader;
            std::memset(&untouchedHeader, 0x5A, sizeof untouchedHeader);
            const bool untouched = std::memcmp(&header, &untouchedHeader, sizeof header) == 0;
            Check(untouched || (header.biSize == sizeof header && header.biBitCount == 4 &&
                                header.biWidth > 0 && header.biHeight > 0),
                  "a refused file left a partial header");
            Check(untouched == (colors[0].rgbBlue == 0x5A), "the colours and header disagree");
        }
    }
    Check(LiveNow() == before, "ReadRle16File left an object alive");
    EndInput();
    return 0;
}
