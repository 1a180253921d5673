// ReadBmpFile over any bytes as the file, on an 8-bit and a 32-bit display: a bitmap of the
// header's size whose pixels read back, or null with a message; nothing left allocated. One
// input in four is read once more with a failure on the way: its length chooses which (an
// allocation, a lock, a GDI creation, a read that throws, or the 1-bit display) and after how
// many calls of its kind.
#include "dibapi.h"
#include "fuzz_support.h"
#include "memory_file.h"

#include <cstdlib>

namespace
{

using namespace fuzzing;

enum class Failure
{
    Allocation,
    Lock,
    GdiCreation,
    Read,
    OneBitDisplay, // no failure: the depth the other reads never use
};

void Read(std::span<const std::uint8_t> bytes, const Failure* failure, int pass)
{
    const Live before = LiveNow();
    {
        imagetest::CMemoryFile file(std::vector<BYTE>(bytes.begin(), bytes.end()));
        if (failure != nullptr)
            switch (*failure)
            {
            case Failure::Allocation:
                posixtest::FailGlobalAllocsAfter(pass, 1);
                break;
            case Failure::Lock:
                posixtest::FailGlobalLocksAfter(pass, 1);
                break;
            case Failure::GdiCreation:
                posixtest::FailGdiCreationsAfter(pass, 1);
                break;
            case Failure::Read:
                file.FailCall(pass + 1, imagetest::CMemoryFile::Failure::FileException);
                break;
            case Failure::OneBitDisplay:
                break;
            }
        BITMAPINFO bmi{};
        RGBQUAD colors[256]{};
        CString message;
        HBITMAP hBitmap = nullptr;
        try
        {
            hBitmap = ReadBmpFile(nullptr, &file, &bmi, colors, &message, TRUE);
        }
        catch (CFileException* pException)
        {
            // The file header's read lets the exception through, to the caller.
            pException->Delete();
            message = _T("thrown");
        }
        posixtest::FailNextGlobalAllocs(0);
        posixtest::FailNextGlobalLocks(0);
        posixtest::FailNextGdiCreations(0);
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

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::span<const std::uint8_t> bytes(data, size);
    // Both depths, the current one first: one new screen an input rather than two.
    const int nFirstBits = DisplayBits() == 32 ? 32 : 8;
    for (const int nDisplayBits : {nFirstBits, 40 - nFirstBits})
    {
        UseDisplay(nDisplayBits);
        Read(bytes, nullptr, 0);
    }
    if (size % 4 == 3)
    {
        const auto failure = static_cast<Failure>(size / 4 % 5);
        if (failure == Failure::OneBitDisplay)
            UseDisplay(1);
        Read(bytes, &failure, static_cast<int>(size / 20 % 3));
    }
    EndInput();
    return 0;
}
