// ReadBmpFile over any bytes as the file, on an 8-bit and a 32-bit display: a bitmap of the
// header's size whose pixels read back, or null with a message; nothing left allocated.
#include "dibapi.h"
#include "fuzz_support.h"
#include "memory_file.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace fuzzing;
    // Both depths, the current one first: one new screen an input rather than two.
    const int nFirstBits = DisplayBits() == 32 ? 32 : 8;
    for (const int nDisplayBits : {nFirstBits, 40 - nFirstBits})
    {
        UseDisplay(nDisplayBits);
        const Live before = LiveNow();
        {
            imagetest::CMemoryFile file(std::vector<BYTE>(data, data + size));
            BITMAPINFO bmi{};
            RGBQUAD colors[256]{};
            CString message;
            const HBITMAP hBitmap = ReadBmpFile(nullptr, &file, &bmi, colors, &message, TRUE);
            if (hBitmap)
            {
                const std::vector<DWORD> pixels = ReadPixels(hBitmap);
                const auto area = static_cast<std::size_t>(bmi.bmiHeader.biWidth) *
                                  static_cast<std::size_t>(std::abs(bmi.bmiHeader.biHeight));
                Check(pixels.size() == area, "the bitmap is not the header's size");
                ::DeleteObject(hBitmap);
            }
            else
                Check(!message.IsEmpty(), "a refused file gave no message");
        }
        Check(LiveNow() == before, "ReadBmpFile left an object alive");
    }
    EndInput();
    return 0;
}
