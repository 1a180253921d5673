// The image library against baselines measured in the same run: memcpy of the same bytes, for
// the readers what a one-shot reader must write into fresh buffers, and for uncompressed BMP
// decoding stb_image on the same file. "--tiny" runs each case once on a
// small picture, which proves the benchmarks work without measuring anything.
#include "bmp_files.h"
#include "dibapi.h"
#include "memory_file.h"
#include "test_display.h"

#include <benchmark/benchmark.h>

#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_BMP
#include <stb/stb_image.h>

#include <sys/mman.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>

namespace
{

using bench::Bytes;
using imagetest::CMemoryFile;

int s_nSide = 4096;
bool s_bTiny = false;

// Registers one case under "group/subject", reporting bytes/s over nBytes per iteration.
void Register(const std::string& group, const std::string& subject, std::size_t nBytes,
              std::function<void()> run)
{
    auto* pBench = benchmark::RegisterBenchmark(
        (group + "/" + subject).c_str(),
        [nBytes, run](benchmark::State& state)
        {
            for (auto _ : state)
                run();
            state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * nBytes));
        });
    pBench->Unit(benchmark::kMillisecond)->UseRealTime();
    if (s_bTiny)
        pBench->Iterations(1);
}

void RegisterMemcpy(const std::string& group, std::size_t nBytes)
{
    auto pSource = std::make_shared<Bytes>(nBytes, BYTE{0x5A});
    auto pTarget = std::make_shared<Bytes>(nBytes);
    Register(group, "memcpy", nBytes,
             [pSource, pTarget]
             {
                 std::memcpy(pTarget->data(), pSource->data(), pSource->size());
                 benchmark::DoNotOptimize(pTarget->data());
                 benchmark::ClobberMemory();
             });
}

// Fresh pages, mapped for one call and given back after it; with bHugePages as the library's
// global blocks take them (transparent huge pages asked for, a fault per 2 MiB where given).
class FreshBlock
{
public:
    explicit FreshBlock(std::size_t nBytes, bool bHugePages = false)
        : m_nBytes(nBytes), m_pData(::mmap(nullptr, nBytes, PROT_READ | PROT_WRITE,
                                           MAP_PRIVATE | MAP_ANONYMOUS, -1, 0))
    {
        if (m_pData == MAP_FAILED)
            throw std::runtime_error("no memory for a fresh block");
        if (bHugePages)
            ::madvise(m_pData, nBytes, MADV_HUGEPAGE);
    }
    ~FreshBlock() { ::munmap(m_pData, m_nBytes); }
    FreshBlock(const FreshBlock&) = delete;
    FreshBlock& operator=(const FreshBlock&) = delete;
    BYTE* Data() const { return static_cast<BYTE*>(m_pData); }

private:
    std::size_t m_nBytes;
    void* m_pData;
};

// What a one-shot reader must write, with plain copies: the file into a block mapped for the
// call, then a bitmap-sized buffer mapped for the call filled row by row with the file's pixel
// bytes (memset for run-length data, whose rows are not in the file as they are).
void RegisterFreshBaseline(const std::string& group, std::shared_ptr<CMemoryFile> pFile,
                           std::size_t nFilePixelBytes, int nWidth, int nHeight, bool bRunLength)
{
    const std::size_t nStride = bench::PixelBytes(nWidth, 1, 32); // a 32-bit display's rows
    Register(group, "fresh_buffers", pFile->m_data.size(),
             [pFile, nFilePixelBytes, nStride, nHeight, bRunLength]
             {
                 const Bytes& data = pFile->m_data;
                 const FreshBlock file(data.size());
                 std::memcpy(file.Data(), data.data(), data.size());
                 const std::size_t nBitmapBytes = nStride * static_cast<std::size_t>(nHeight);
                 const FreshBlock bitmap(nBitmapBytes);
                 const BYTE* pPixels = file.Data() + (data.size() - nFilePixelBytes);
                 const std::size_t nFileStride =
                     nFilePixelBytes / static_cast<std::size_t>(nHeight);
                 for (int y = 0; y < nHeight; ++y)
                 {
                     BYTE* pRow = bitmap.Data() + nStride * static_cast<std::size_t>(y);
                     if (bRunLength)
                         std::memset(pRow, 0x5A, nStride);
                     else
                     {
                         // The row's bytes from the file, as many as the bitmap's row holds.
                         const std::size_t nFrom =
                             std::min(nFileStride * static_cast<std::size_t>(y),
                                      nFilePixelBytes - std::min(nFilePixelBytes, nStride));
                         std::memcpy(pRow, pPixels + nFrom, std::min(nStride, nFilePixelBytes));
                     }
                 }
                 benchmark::DoNotOptimize(bitmap.Data());
                 benchmark::ClobberMemory();
             });
}

// Decodes the file into a device bitmap of the display's format and throws the bitmap away.
void ReadOnce(CMemoryFile& file, BOOL bTempPalette)
{
    file.m_nPosition = 0;
    BITMAPINFO bmi{};
    RGBQUAD colors[256];
    CString message;
    HBITMAP hBitmap = ReadBmpFile(nullptr, &file, &bmi, colors, &message, bTempPalette);
    if (hBitmap == nullptr)
        throw std::runtime_error("ReadBmpFile refused a benchmark picture");
    ::DeleteObject(hBitmap);
}

// A file with a palette is read with a temporary palette of its colours, as the splash does.
void RegisterRead(const std::string& group, Bytes data, std::size_t nPixelBytes, BOOL bTempPalette,
                  bool bStb, int nSide, bool bRunLength)
{
    const std::size_t nFileBytes = data.size();
    auto pFile = std::make_shared<CMemoryFile>(std::move(data));
    Register(group, "ReadBmpFile", nFileBytes,
             [pFile, bTempPalette] { ReadOnce(*pFile, bTempPalette); });
    if (bStb)
        Register(group, "stb_image", nFileBytes,
                 [pFile]
                 {
                     int width = 0, height = 0, channels = 0;
                     stbi_uc* pPixels = stbi_load_from_memory(
                         pFile->m_data.data(), static_cast<int>(pFile->m_data.size()), &width,
                         &height, &channels, 0);
                     if (pPixels == nullptr)
                         throw std::runtime_error("stb_image refused a benchmark picture");
                     stbi_image_free(pPixels);
                 });
    RegisterMemcpy(group, nPixelBytes);
    RegisterFreshBaseline(group, pFile, bRunLength ? 0 : nPixelBytes, nSide, nSide, bRunLength);
}

// A 32-bit bitmap with a pattern in every pixel.
HBITMAP MakeBitmap32(int width, int height)
{
    std::vector<DWORD> bits(static_cast<std::size_t>(width) * height);
    for (std::size_t i = 0; i < bits.size(); ++i)
        bits[i] = static_cast<DWORD>(i * 2654435761u);
    return ::CreateBitmap(width, height, 1, 32, bits.data());
}

// A memory context holding a 32-bit bitmap of the given size, as the stretch painter's target.
struct Target
{
    Target(int width, int height) : m_hBitmap(::CreateBitmap(width, height, 1, 32, nullptr))
    {
        m_dc.Attach(::CreateCompatibleDC(nullptr));
        m_hOld = ::SelectObject(m_dc.m_hDC, m_hBitmap);
    }
    ~Target()
    {
        ::SelectObject(m_dc.m_hDC, m_hOld);
        m_dc.DeleteDC();
        ::DeleteObject(m_hBitmap);
    }
    CDC m_dc;
    HBITMAP m_hBitmap;
    HGDIOBJ m_hOld = nullptr;
};

// The floor of a shrinking copy at 32 bits: one load per cache line of each source row the
// copy shows (every line holds a shown pixel), from a buffer of the source's size, nothing
// stored.
void RegisterSourceRows(const std::string& group, int sourceSide, int targetSide)
{
    const std::size_t nStride = bench::PixelBytes(sourceSide, 1, 32);
    auto pSource = std::make_shared<Bytes>(nStride * static_cast<std::size_t>(sourceSide), 0x5A);
    Register(group, "source_rows", bench::PixelBytes(targetSide, targetSide, 32),
             [pSource, nStride, sourceSide, targetSide]
             {
                 unsigned sum = 0;
                 for (int y = 0; y < targetSide; ++y)
                 {
                     const BYTE* pRow =
                         pSource->data() +
                         nStride * static_cast<std::size_t>(y * sourceSide / targetSide);
                     for (std::size_t x = 0; x < nStride; x += 64)
                         sum += pRow[x];
                 }
                 benchmark::DoNotOptimize(sum);
             });
}

void RegisterStretch(const std::string& group, int sourceSide, int targetSide)
{
    auto pTarget = std::make_shared<Target>(targetSide, targetSide);
    auto hSource = std::shared_ptr<void>(MakeBitmap32(sourceSide, sourceSide), ::DeleteObject);
    const std::size_t nTargetBytes = bench::PixelBytes(targetSide, targetSide, 32);
    Register(group, "StretchBmp", nTargetBytes,
             [pTarget, hSource, sourceSide, targetSide]
             {
                 const RECT dest{0, 0, targetSide, targetSide};
                 const RECT src{0, 0, sourceSide, sourceSide};
                 if (!StretchBmp(&pTarget->m_dc, &dest, static_cast<HBITMAP>(hSource.get()),
                                 nullptr, &src, nullptr))
                     throw std::runtime_error("StretchBmp failed");
             });
    RegisterMemcpy(group, nTargetBytes);
    if (sourceSide > targetSide)
        RegisterSourceRows(group, sourceSide, targetSide);
}

// Reads a file into a device bitmap once, for the writer to save again and again.
HBITMAP ReadPicture(const Bytes& data, BITMAPINFO& bmi, RGBQUAD* pColors, CPalette* pPalette)
{
    CMemoryFile file(data);
    CString message;
    HBITMAP hBitmap = ReadBmpFile(pPalette, &file, &bmi, pColors, &message, FALSE);
    if (hBitmap == nullptr)
        throw std::runtime_error("ReadBmpFile refused a benchmark picture");
    return hBitmap;
}

// What a writer that builds its file in a new block must write, with plain copies: the file's
// bytes into a block mapped for the call, then the block into the file (a buffer made once).
void RegisterFreshBlockBaseline(const std::string& group, const Bytes& written)
{
    auto pSource = std::make_shared<Bytes>(written);
    auto pTarget = std::make_shared<Bytes>(written.size());
    Register(group, "fresh_block", written.size(),
             [pSource, pTarget]
             {
                 const FreshBlock block(pSource->size(), true);
                 std::memcpy(block.Data(), pSource->data(), pSource->size());
                 std::memcpy(pTarget->data(), block.Data(), pSource->size());
                 benchmark::DoNotOptimize(pTarget->data());
                 benchmark::ClobberMemory();
             });
}

// Saves the picture of data, read at a display of nDisplayBits, with bCompress; the display is
// switched for the case's run only, as run-length writing needs the picture's depth.
void RegisterWrite(const std::string& group, const Bytes& data, int nDisplayBits, BOOL bCompress)
{
    struct State
    {
        BITMAPINFO bmi{};
        RGBQUAD colors[256]{};
        CPalette palette;
        HBITMAP hBitmap = nullptr;
        CMemoryFile file;
        std::size_t nWritten = 0;
        ~State()
        {
            if (hBitmap != nullptr)
                ::DeleteObject(hBitmap);
        }
    };
    auto pState = std::make_shared<State>();
    posixtest::UseHeadlessDisplay(1024, 768, nDisplayBits);
    pState->hBitmap = ReadPicture(data, pState->bmi, pState->colors, nullptr);
    if (pState->bmi.bmiHeader.biBitCount == 8)
        CreateBmpPalette(&pState->bmi, pState->colors, &pState->palette);
    auto WriteOnce = [pState, bCompress]
    {
        State& s = *pState;
        s.file.m_data.clear();
        BITMAPINFO bmi = s.bmi;
        bmi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
        CPalette* pPalette = s.palette.m_hObject != nullptr ? &s.palette : nullptr;
        if (!WriteBmpFile(pPalette, &s.file, &bmi, s.colors, s.hBitmap, bCompress,
                          bmi.bmiHeader.biWidth, bmi.bmiHeader.biHeight))
            throw std::runtime_error("WriteBmpFile failed");
        s.nWritten = s.file.m_data.size();
    };
    WriteOnce();
    pState->file.m_data.reserve(pState->nWritten);
    posixtest::UseHeadlessDisplay(1024, 768, 32);

    auto* pBench = benchmark::RegisterBenchmark(
        (group + "/WriteBmpFile").c_str(),
        [pState, nDisplayBits, WriteOnce](benchmark::State& state)
        {
            posixtest::UseHeadlessDisplay(1024, 768, nDisplayBits);
            for (auto _ : state)
                WriteOnce();
            posixtest::UseHeadlessDisplay(1024, 768, 32);
            state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * pState->nWritten));
        });
    pBench->Unit(benchmark::kMillisecond)->UseRealTime();
    if (s_bTiny)
        pBench->Iterations(1);
    // Run-length output is measured against the uncompressed bytes of the picture.
    const BITMAPINFOHEADER& header = pState->bmi.bmiHeader;
    RegisterMemcpy(group, bCompress ? bench::PixelBytes(header.biWidth, std::abs(header.biHeight),
                                                        header.biBitCount)
                                    : pState->nWritten);
    RegisterFreshBlockBaseline(group, pState->file.m_data);
}

void RegisterRle16(const std::string& group, int side)
{
    auto pFile = std::make_shared<CMemoryFile>(bench::MakeRle16File(side, side));
    Register(group, "ReadRle16File", pFile->m_data.size(),
             [pFile]
             {
                 pFile->m_nPosition = 0;
                 BITMAPINFOHEADER header{};
                 RGBQUAD colors[16];
                 HBITMAP hBitmap = ReadRle16File(nullptr, pFile.get(), &header, colors);
                 if (hBitmap == nullptr)
                     throw std::runtime_error("ReadRle16File refused a benchmark file");
                 ::DeleteObject(hBitmap);
             });
    RegisterMemcpy(group, bench::PixelBytes(side, side, 4));
    RegisterFreshBaseline(group, pFile, 0, side, side, true);
}

// GetDIBits of a 32-bit bitmap at another depth, into a buffer made once.
void RegisterGetBits(const std::string& group, int side, WORD bitCount)
{
    struct State
    {
        std::shared_ptr<void> hBitmap;
        HDC hdc = nullptr;
        std::vector<BYTE> info =
            std::vector<BYTE>(sizeof(BITMAPINFOHEADER) + 256 * sizeof(RGBQUAD));
        Bytes bits;
        ~State()
        {
            if (hdc != nullptr)
                ::DeleteDC(hdc);
        }
    };
    auto pState = std::make_shared<State>();
    pState->hBitmap = std::shared_ptr<void>(MakeBitmap32(side, side), ::DeleteObject);
    pState->hdc = ::CreateCompatibleDC(nullptr);
    pState->bits.resize(bench::PixelBytes(side, side, bitCount));
    Register(group, "GetDIBits", pState->bits.size(),
             [pState, side, bitCount]
             {
                 auto* pInfo = reinterpret_cast<BITMAPINFO*>(pState->info.data());
                 pInfo->bmiHeader = {
                     sizeof(BITMAPINFOHEADER), side, side, 1, bitCount, BI_RGB, 0, 0, 0, 0, 0};
                 if (::GetDIBits(pState->hdc, static_cast<HBITMAP>(pState->hBitmap.get()), 0,
                                 static_cast<UINT>(side), pState->bits.data(), pInfo,
                                 DIB_RGB_COLORS) != side)
                     throw std::runtime_error("GetDIBits failed");
             });
    RegisterMemcpy(group, pState->bits.size());
}

// What `bmptool convert IN OUT --bits 8` does with a file, in memory: read it with a
// temporary palette of its colours, then write it at 8 bits.
void RegisterConvert8(const std::string& group, int side)
{
    auto pIn = std::make_shared<CMemoryFile>(bench::MakeBmp(side, side, 24));
    auto pOut = std::make_shared<CMemoryFile>();
    Register(group, "convert_bits8", bench::PixelBytes(side, side, 8),
             [pIn, pOut]
             {
                 pIn->m_nPosition = 0;
                 pOut->m_data.clear();
                 BITMAPINFO bmi{};
                 RGBQUAD colors[256]{};
                 CString message;
                 HBITMAP hBitmap = ReadBmpFile(nullptr, pIn.get(), &bmi, colors, &message, TRUE);
                 if (hBitmap == nullptr)
                     throw std::runtime_error("ReadBmpFile refused a benchmark picture");
                 CPalette palette;
                 const BOOL bPalette = CreateBmpPalette(&bmi, colors, &palette);
                 BITMAPINFO record{};
                 record.bmiHeader = {sizeof(BITMAPINFOHEADER), 0, 0, 1, 8, BI_RGB, 0, 0, 0, 0, 0};
                 const BOOL bWritten = WriteBmpFile(
                     bPalette ? &palette : nullptr, pOut.get(), &record, colors, hBitmap, FALSE,
                     bmi.bmiHeader.biWidth, std::abs(bmi.bmiHeader.biHeight));
                 ::DeleteObject(hBitmap);
                 if (!bWritten)
                     throw std::runtime_error("WriteBmpFile failed");
             });
    RegisterMemcpy(group, bench::PixelBytes(side, side, 8));
}

} // namespace

int main(int argc, char** argv)
{
    // Our own flag goes before Google Benchmark sees the arguments.
    int kept = 1;
    for (int i = 1; i < argc; ++i)
    {
        if (std::string_view(argv[i]) == "--tiny")
            s_bTiny = true;
        else
            argv[kept++] = argv[i];
    }
    argc = kept;
    if (s_bTiny)
        s_nSide = 64;
    const int n = s_nSide;

    posixtest::UseHeadlessDisplay(1024, 768, 32);
    for (const int bits : {8, 24, 32})
        RegisterRead("read_bmp" + std::to_string(bits), bench::MakeBmp(n, n, bits),
                     bench::PixelBytes(n, n, bits), bits == 8, true, n, false);
    RegisterRead("read_rle8", bench::MakeRle8Bmp(n, n), bench::PixelBytes(n, n, 8), TRUE, false, n,
                 true);
    RegisterStretch("stretch_up2", n / 2, n);
    RegisterStretch("stretch_down2", n, n / 2);
    static const Bytes s_bmp24 = bench::MakeBmp(n, n, 24);
    static const Bytes s_bmp8 = bench::MakeRle8Bmp(n, n);
    RegisterWrite("write_bmp24", s_bmp24, 32, FALSE);
    RegisterWrite("write_rle8", s_bmp8, 8, TRUE);
    RegisterRle16("read_rle16", n);
    RegisterGetBits("get_bits32to24", n, 24);
    RegisterGetBits("get_bits32to8", n, 8);
    RegisterConvert8("convert_bits8", n);

    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
