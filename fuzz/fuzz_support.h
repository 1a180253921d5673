// What the fuzz targets share: a cursor over the fuzzer's bytes, the display they run on, a
// bitmap's pixels read back, and the check that a call gave back every object it took.
#pragma once

#include "windows.h"

#include "module_state.h"
#include "test_display.h"
#include "test_gdi.h"
#include "test_kernel.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <span>
#include <vector>

namespace fuzzing
{

// Takes values from the front of the input; past its end every value is zero.
class CInput
{
public:
    explicit CInput(std::span<const std::uint8_t> bytes) : m_bytes(bytes) {}

    std::uint8_t Byte()
    {
        if (m_bytes.empty())
            return 0;
        const std::uint8_t value = m_bytes.front();
        m_bytes = m_bytes.subspan(1);
        return value;
    }
    std::uint32_t Dword()
    {
        std::uint32_t value = 0;
        for (int i = 0; i < 4; ++i)
            value |= std::uint32_t{Byte()} << (8 * i);
        return value;
    }
    // Up to count bytes.
    std::span<const std::uint8_t> Take(std::size_t count)
    {
        const std::span<const std::uint8_t> taken = m_bytes.first(std::min(count, m_bytes.size()));
        m_bytes = m_bytes.subspan(taken.size());
        return taken;
    }
    std::span<const std::uint8_t> Rest() { return Take(m_bytes.size()); }
    bool Empty() const { return m_bytes.empty(); }

private:
    std::span<const std::uint8_t> m_bytes;
};

// A finding that no sanitizer sees: say what and stop, so the fuzzer keeps the input.
[[noreturn]] inline void Fail(const char* what)
{
    std::fprintf(stderr, "fuzz check failed: %s\n", what);
    std::abort();
}

inline void Check(bool condition, const char* what)
{
    if (!condition)
        Fail(what);
}

// The depth of the screen UseDisplay made last; 0 before the first.
inline int& DisplayBits()
{
    static int s_nBits = 0;
    return s_nBits;
}

// A small headless screen of that depth. Each depth's screen is made once and kept, so that
// switching depths from input to input allocates nothing.
inline void UseDisplay(int bitsPerPixel)
{
    if (DisplayBits() == bitsPerPixel)
        return;
    posixtest::UseKeptHeadlessDisplay(16, 16, bitsPerPixel);
    DisplayBits() = bitsPerPixel;
}

// What the framework's message loop does after each message: the wrappers FromHandle handed
// out are freed. Without a loop they would pile up from input to input, and every input would
// look like a leak to the fuzzer, which then scans the heap.
inline void EndInput()
{
    afx::detail::FreeTemporaryObjects();
}

// Global blocks, GDI objects and kernel handles alive now.
struct Live
{
    std::size_t blocks;
    int bitmaps, palettes, brushes, memoryDcs, windowDcs;
    std::size_t handles;
    bool operator==(const Live&) const = default;
};

inline Live LiveNow()
{
    using posixtest::GdiKind;
    return {posixtest::LiveGlobalBlocks(),
            posixtest::LiveGdiObjects(GdiKind::Bitmap),
            posixtest::LiveGdiObjects(GdiKind::Palette),
            posixtest::LiveGdiObjects(GdiKind::Brush),
            posixtest::LiveGdiObjects(GdiKind::MemoryDc),
            posixtest::LiveGdiObjects(GdiKind::WindowDc),
            posixtest::OpenKernelHandles()};
}

// A bitmap's pixels as top-down 32-bpp DIB rows; empty when GetDIBits refuses.
inline std::vector<DWORD> ReadPixels(HBITMAP hBitmap)
{
    BITMAP bm{};
    if (::GetObjectW(hBitmap, sizeof bm, &bm) == 0)
        Fail("GetObjectW refused a bitmap the call returned");
    BITMAPINFO info{};
    info.bmiHeader = {
        sizeof(BITMAPINFOHEADER), bm.bmWidth, -bm.bmHeight, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
    std::vector<DWORD> bits(static_cast<std::size_t>(bm.bmWidth) *
                            static_cast<std::size_t>(bm.bmHeight));
    const HDC hDC = ::GetDC(nullptr);
    const int lines = ::GetDIBits(hDC, hBitmap, 0, static_cast<UINT>(bm.bmHeight), bits.data(),
                                  &info, DIB_RGB_COLORS);
    ::ReleaseDC(nullptr, hDC);
    if (lines != bm.bmHeight)
        Fail("GetDIBits did not read back every row");
    for (DWORD& px : bits)
        px &= 0xFFFFFF;
    return bits;
}

} // namespace fuzzing
