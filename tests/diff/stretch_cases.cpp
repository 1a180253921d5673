// The "stretch" set: StretchBlt with COLORONCOLOR between 32-bpp device bitmaps in memory DCs.
// Source pixel (x, y) is A5 80 y x (unused byte A5, red 80, green y, blue x); the destination
// starts as 00777777. A destination pixel prints as y,x for the source pixel it shows (with
// /TT when its unused byte is TT, not A5), _ when untouched, or as its value in hex.
#include "probe.h"

#include <string>
#include <vector>

namespace
{

constexpr DWORD kFill = 0x777777;
constexpr DWORD kSourceTop = 0xA5;

struct StretchCase
{
    std::string name;
    int srcWidth, srcHeight; // 0 x 0: the memory DC's own 1 x 1 monochrome bitmap
    int dstWidth, dstHeight;
    int xDst, yDst, wDst, hDst;
    int xSrc, ySrc, wSrc, hSrc;
};

// A device bitmap compatible with the screen, filled by SetDIBits from 32-bpp top-down rows.
probe::UniqueBitmap Filled(HDC screen, int width, int height, const std::vector<DWORD>& pixels)
{
    probe::UniqueBitmap bitmap(CreateCompatibleBitmap(screen, width, height));
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = -height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    SetDIBits(screen, bitmap.get(), 0, static_cast<UINT>(height), pixels.data(), &info,
              DIB_RGB_COLORS);
    return bitmap;
}

std::string Describe(DWORD pixel)
{
    if (pixel == kFill)
        return "_";
    if (((pixel >> 16) & 0xFF) == 0x80)
    {
        const DWORD top = pixel >> 24;
        std::string id = probe::Format("%lu,%lu", static_cast<unsigned long>((pixel >> 8) & 0xFF),
                                       static_cast<unsigned long>(pixel & 0xFF));
        return top == kSourceTop ? id
                                 : id + probe::Format("/%02lx", static_cast<unsigned long>(top));
    }
    return probe::Format("%08lx", static_cast<unsigned long>(pixel));
}

void RunCase(HDC screen, const StretchCase& c)
{
    const probe::UniqueDc srcDc(CreateCompatibleDC(screen));
    const probe::UniqueDc dstDc(CreateCompatibleDC(screen));
    probe::UniqueBitmap source;
    if (c.srcWidth > 0)
    {
        std::vector<DWORD> pixels;
        for (int y = 0; y < c.srcHeight; ++y)
            for (int x = 0; x < c.srcWidth; ++x)
                pixels.push_back(kSourceTop << 24 | 0x800000 | (static_cast<DWORD>(y) << 8) |
                                 static_cast<DWORD>(x));
        source = Filled(screen, c.srcWidth, c.srcHeight, pixels);
    }
    const probe::UniqueBitmap destination =
        Filled(screen, c.dstWidth, c.dstHeight,
               std::vector<DWORD>(static_cast<size_t>(c.dstWidth) * c.dstHeight, kFill));
    BOOL ok = FALSE;
    {
        const probe::Selection srcSel(srcDc.get(), source ? source.get() : nullptr);
        const probe::Selection dstSel(dstDc.get(), destination.get());
        SetStretchBltMode(dstDc.get(), COLORONCOLOR);
        SetTextColor(dstDc.get(), RGB(0x11, 0x22, 0x33));
        SetBkColor(dstDc.get(), RGB(0xAA, 0xBB, 0xCC));
        ok = StretchBlt(dstDc.get(), c.xDst, c.yDst, c.wDst, c.hDst, srcDc.get(), c.xSrc, c.ySrc,
                        c.wSrc, c.hSrc, SRCCOPY);
    }
    const probe::ReadBack back =
        probe::ReadPixels(screen, destination.get(), c.dstWidth, c.dstHeight);
    std::string fields = probe::Format("ret=%d lines=%d", ok ? 1 : 0, back.lines);
    for (size_t i = 0; i < back.pixels.size(); ++i)
        fields += (i % c.dstWidth == 0 ? " | " : " ") + Describe(back.pixels[i]);
    probe::PrintLine(c.name, fields);
}

std::vector<StretchCase> Cases()
{
    std::vector<StretchCase> cases = {
        {"shrink_5x1_3x1", 5, 1, 3, 1, 0, 0, 3, 1, 0, 0, 5, 1},
        {"shrink_5x5_2x2", 5, 5, 2, 2, 0, 0, 2, 2, 0, 0, 5, 5},
        {"shrink_7x1_3x1", 7, 1, 3, 1, 0, 0, 3, 1, 0, 0, 7, 1},
        {"shrink_1x5_1x2", 1, 5, 1, 2, 0, 0, 1, 2, 0, 0, 1, 5},
        {"grow_3x1_7x1", 3, 1, 7, 1, 0, 0, 7, 1, 0, 0, 3, 1},
        {"grow_2x2_4x4", 2, 2, 4, 4, 0, 0, 4, 4, 0, 0, 2, 2},
        {"mirror_dst_x", 4, 1, 6, 1, 4, 0, -4, 1, 0, 0, 4, 1},
        {"mirror_dst_x_from5", 4, 1, 6, 1, 5, 0, -4, 1, 0, 0, 4, 1},
        {"mirror_dst_y", 1, 3, 1, 4, 0, 3, 1, -3, 0, 0, 1, 3},
        {"mirror_src_x_from4", 4, 1, 4, 1, 0, 0, 4, 1, 4, 0, -4, 1},
        {"mirror_src_x_from3", 4, 1, 4, 1, 0, 0, 4, 1, 3, 0, -4, 1},
        {"mirror_both_x", 4, 1, 6, 1, 4, 0, -4, 1, 4, 0, -4, 1},
        {"mirror_dst_grow_x", 3, 1, 6, 1, 6, 0, -6, 1, 0, 0, 3, 1},
        {"mirror_dst_grow_y", 2, 2, 4, 4, 0, 4, 4, -4, 0, 0, 2, 2},
        {"mirror_src_y", 2, 2, 2, 2, 0, 0, 2, 2, 0, 2, 2, -2},
        {"mirror_both_xy", 3, 2, 3, 2, 3, 2, -3, -2, 0, 0, 3, 2},
        {"mirror_shrink_dst_x", 5, 1, 3, 1, 3, 0, -3, 1, 0, 0, 5, 1},
        {"mirror_shrink_src_x", 5, 1, 3, 1, 0, 0, 3, 1, 5, 0, -5, 1},
        {"mirror_shrink_dst_y", 1, 5, 1, 2, 0, 2, 1, -2, 0, 0, 1, 5},
        {"beyond_source_grow", 3, 2, 8, 6, 0, 0, 8, 6, 0, 0, 4, 3},
        {"beyond_source_shrink", 3, 2, 3, 2, 0, 0, 3, 2, 0, 0, 6, 4},
        {"beyond_source_offset", 3, 2, 5, 4, 0, 0, 5, 4, -1, -1, 5, 4},
        {"mono_default_bitmap", 0, 0, 8, 6, 0, 0, 8, 6, 0, 0, 8, 6},
        {"mono_default_bitmap_2x", 0, 0, 8, 6, 0, 0, 8, 6, 0, 0, 4, 3},
    };
    // Every size pair from 1..10 to 1..12, across and down.
    for (int n = 1; n <= 10; ++n)
        for (int m = 1; m <= 12; ++m)
        {
            const std::string size = std::to_string(n) + "_" + std::to_string(m);
            cases.push_back({"sweep_x_" + size, n, 1, m, 1, 0, 0, m, 1, 0, 0, n, 1});
            cases.push_back({"sweep_y_" + size, 1, n, 1, m, 0, 0, 1, m, 0, 0, 1, n});
        }
    // Mirrored by the destination's or the source's extents, across and down; the source
    // span inside the bitmap, or one pixel past its edge.
    for (int n = 1; n <= 6; ++n)
        for (int m = 1; m <= 6; ++m)
        {
            const std::string size = std::to_string(n) + "_" + std::to_string(m);
            cases.push_back({"mirror_sweep_x_" + size, n, 1, m, 1, m, 0, -m, 1, 0, 0, n, 1});
            cases.push_back({"mirror_sweep_y_" + size, 1, n, 1, m, 0, m, 1, -m, 0, 0, 1, n});
            cases.push_back(
                {"mirror_src_sweep_x_" + size, n, 1, m, 1, 0, 0, m, 1, n - 1, 0, -n, 1});
            cases.push_back(
                {"mirror_src_sweep_y_" + size, 1, n, 1, m, 0, 0, 1, m, 0, n - 1, 1, -n});
            cases.push_back({"mirror_src_past_x_" + size, n, 1, m, 1, 0, 0, m, 1, n, 0, -n, 1});
        }
    // Source spans that reach past the bitmap by one to three pixels, on the right, on the
    // left and at the bottom, scaled to every destination size from 1 to 7: mostly at
    // ratios that are not whole numbers.
    for (int n = 1; n <= 5; ++n)
        for (int extra = 1; extra <= 3; ++extra)
            for (int m = 1; m <= 7; ++m)
            {
                const int span = n + extra;
                const std::string size =
                    std::to_string(n) + "_" + std::to_string(extra) + "_" + std::to_string(m);
                cases.push_back({"past_right_" + size, n, 1, m, 1, 0, 0, m, 1, 0, 0, span, 1});
                cases.push_back({"past_left_" + size, n, 1, m, 1, 0, 0, m, 1, -extra, 0, span, 1});
                cases.push_back({"past_bottom_" + size, 1, n, 1, m, 0, 0, 1, m, 0, 0, 1, span});
            }
    return cases;
}

} // namespace

namespace probe::cases
{

int Stretch()
{
    const ScreenDc screen;
    if (!screen.get())
    {
        std::fprintf(stderr, "diffprobe: no screen DC\n");
        return 2;
    }
    for (const StretchCase& c : Cases())
        RunCase(screen.get(), c);
    return 0;
}

} // namespace probe::cases
