// WriteBmpFile then ReadBmpFile of a fuzzed device bitmap: the first bytes choose the display
// depth, the file's bit count, run-length compression (the top bit) and the size, the rest are
// the pixels.
// What the writer saves the reader reads, with the same pixels where the file keeps every
// colour, and where it does not and three bits of the third byte ask, a second round trip
// changes nothing more (the second trip takes the paths of the first again and doubles the
// input's cost, so it is made for one input in eight). The writer may refuse only a top-down
// picture that it was allowed to compress.
#include "dibapi.h"
#include "fuzz_support.h"
#include "memory_file.h"

#include <cstdlib>

namespace
{

using namespace fuzzing;

// A 4-bit display is the one on which the writer makes RLE4 data.
constexpr int kDisplayDepths[] = {4, 8, 16, 24, 32};
constexpr WORD kBitCounts[] = {1, 4, 8, 16, 24, 32};
// Rows wide enough for the longest run a file holds (255 pixels); a few of them, enough for
// the ends of line and the order of the rows: a picture is at most 1024 pixels.
constexpr int kMaxWidth = 256;
constexpr int kMaxHeight = 4;

// The file's bytes, or empty when the writer refused.
std::vector<BYTE> Write(HBITMAP hBitmap, WORD bitCount, BOOL bCompress, int width, int height)
{
    BITMAPINFO bmi{};
    bmi.bmiHeader = {40, 0, 0, 1, bitCount, BI_RGB, 0, 0, 0, 0, 0};
    RGBQUAD colors[256]{};
    imagetest::CMemoryFile file;
    if (!WriteBmpFile(nullptr, &file, &bmi, colors, hBitmap, bCompress, width, height))
        return {};
    return file.m_data;
}

struct Back
{
    HBITMAP hBitmap = nullptr;
    std::vector<DWORD> pixels;
};

// The bitmap the file holds, and its pixels when asked for.
Back Read(const std::vector<BYTE>& bytes, bool bPixels)
{
    imagetest::CMemoryFile file(bytes);
    BITMAPINFO bmi{};
    RGBQUAD colors[256]{};
    CString message;
    Back back;
    back.hBitmap = ReadBmpFile(nullptr, &file, &bmi, colors, &message, TRUE);
    if (!back.hBitmap)
        Fail("the reader refused what the writer wrote");
    if (bPixels)
        back.pixels = ReadPixels(back.hBitmap);
    return back;
}

// A device bitmap of the display's own format whose bytes come straight from the input: every
// index or bit pattern such a bitmap can hold, and no colour matching on the way in.
HBITMAP MakeBitmap(CInput& input, int displayDepth, int width, int height)
{
    const std::size_t stride =
        (static_cast<std::size_t>(width) * static_cast<std::size_t>(displayDepth) + 15) / 16 * 2;
    std::vector<BYTE> bits(stride * static_cast<std::size_t>(height));
    const std::span<const std::uint8_t> bytes = input.Rest();
    for (std::size_t i = 0; i < bits.size() && !bytes.empty(); ++i)
        bits[i] = bytes[i % bytes.size()];
    const HBITMAP hBitmap =
        ::CreateBitmap(width, height, 1, static_cast<UINT>(displayDepth), bits.data());
    if (!hBitmap)
        Fail("no device bitmap for the fuzzed pixels");
    return hBitmap;
}

void RoundTrip(CInput& input, int displayDepth, WORD bitCount, BOOL bCompress, int width,
               int fileHeight, bool bTwice)
{
    const HBITMAP hSource = MakeBitmap(input, displayDepth, width, std::abs(fileHeight));
    const bool bExact = bitCount >= 24 && displayDepth >= 24;
    const std::vector<DWORD> source = bExact ? ReadPixels(hSource) : std::vector<DWORD>();
    const std::vector<BYTE> file = Write(hSource, bitCount, bCompress, width, fileHeight);
    ::DeleteObject(hSource);
    if (file.empty())
    {
        // Run-length data is bottom-up only: the platform refuses a top-down request.
        Check(bCompress && fileHeight < 0, "the writer refused a plain bitmap");
        return;
    }
    const Back first = Read(file, bExact || bTwice);
    if (bExact)
        Check(first.pixels == source, "the pixels changed on the way through the file");
    else if (bTwice)
    {
        const Back second =
            Read(Write(first.hBitmap, bitCount, bCompress, width, fileHeight), true);
        Check(second.pixels == first.pixels, "a second round trip changed the pixels");
        ::DeleteObject(second.hBitmap);
    }
    ::DeleteObject(first.hBitmap);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    CInput input({data, size});
    const std::uint8_t mode = input.Byte();
    const int displayDepth = kDisplayDepths[(mode & 0x7F) % 5];
    const WORD bitCount = kBitCounts[(mode & 0x7F) / 5 % 6];
    const BOOL bCompress = (mode & 0x80) != 0;
    const int width = input.Byte() % kMaxWidth + 1;
    const std::uint8_t tall = input.Byte();
    const int height = (tall & 0x7F) % kMaxHeight + 1;
    const int fileHeight = tall & 0x80 ? -height : height;
    const bool bTwice = (tall & 0x70) == 0x70;
    UseDisplay(displayDepth);

    const Live before = LiveNow();
    RoundTrip(input, displayDepth, bitCount, bCompress, width, fileHeight, bTwice);
    Check(LiveNow() == before, "the round trip left an object alive");
    EndInput();
    return 0;
}
