// The program in-process on a headless screen of a chosen depth, with helpers to hand it a
// file picture and to predict the colours the screen shows. Every test starts from a fresh
// program, whether the tests of a binary run in one process or each in its own.
#pragma once

#include "SplashApp.h"
#include "SplashWnd.h"

#include "test_display.h"
#include "test_gdi.h"
#include "test_kernel.h"
#include "test_user.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace splashtest
{

// The colours the test pictures are made of: none of them is black or white, or in the
// standard 8-bit system palette, so every one must be mapped.
inline constexpr std::array<COLORREF, 7> kPictureColors = {
    RGB(0xF3, 0x07, 0x81), RGB(0x21, 0xC2, 0xE3), RGB(0x7E, 0x3D, 0x1A), RGB(0xF1, 0xEE, 0x85),
    RGB(0x13, 0x61, 0xA5), RGB(0xC4, 0xBE, 0xFB), RGB(0x56, 0xA9, 0x37)};

struct Counts
{
    int bitmaps, palettes, brushes, memoryDcs, windowDcs;
    bool operator==(const Counts&) const = default;
};

inline Counts LiveGdi()
{
    using posixtest::GdiKind;
    using posixtest::LiveGdiObjects;
    return {LiveGdiObjects(GdiKind::Bitmap), LiveGdiObjects(GdiKind::Palette),
            LiveGdiObjects(GdiKind::Brush), LiveGdiObjects(GdiKind::MemoryDc),
            LiveGdiObjects(GdiKind::WindowDc)};
}

inline COLORREF Expand565(COLORREF c)
{
    const auto up = [](unsigned v, int bits)
    {
        const unsigned top = v >> (8 - bits) << (8 - bits);
        return static_cast<BYTE>(top | top >> bits);
    };
    return RGB(up(GetRValue(c), 5), up(GetGValue(c), 6), up(GetBValue(c), 5));
}

// The colour a device of the given depth shows for c: itself at 24 and 32 bits, 5-6-5 at 16,
// and on palette devices the nearest entry of the system palette (first one on a tie).
inline COLORREF DeviceColor(int bitsPerPixel, const std::vector<COLORREF>& system, COLORREF c)
{
    if (bitsPerPixel == 16)
        return Expand565(c);
    if (bitsPerPixel > 16)
        return c;
    COLORREF best = 0;
    long bestDistance = -1;
    for (COLORREF s : system)
    {
        const long dr = long{GetRValue(s)} - GetRValue(c);
        const long dg = long{GetGValue(s)} - GetGValue(c);
        const long db = long{GetBValue(s)} - GetBValue(c);
        const long distance = dr * dr + dg * dg + db * db;
        if (bestDistance < 0 || distance < bestDistance)
        {
            best = s;
            bestDistance = distance;
        }
    }
    return best;
}

inline std::vector<COLORREF> SystemPalette()
{
    std::vector<COLORREF> colors;
    const HDC hdc = ::GetDC(nullptr);
    std::vector<PALETTEENTRY> entries(256);
    const UINT n = ::GetSystemPaletteEntries(hdc, 0, 256, entries.data());
    ::ReleaseDC(nullptr, hdc);
    for (UINT i = 0; i < n; ++i)
        colors.push_back(RGB(entries[i].peRed, entries[i].peGreen, entries[i].peBlue));
    return colors;
}

// An 8-bit picture, top row first, as the colours of its pixels.
struct Picture
{
    int width = 0;
    int height = 0;
    std::vector<COLORREF> pixels;
    COLORREF At(int x, int y) const { return pixels[static_cast<size_t>(y * width + x)]; }
};

// Puts the program back as it is before start-up: every window destroyed with the usual
// messages (the splash and the frame delete themselves), the application's picture freed, the
// splash switched off, user32 and the kernel overrides cleared, and a 1024 x 768 headless
// screen of 32 bits.
// The program's settings file in dir, beside the module: the picture it names (none: the
// built-in one), shown for no time at all. Its path.
inline std::filesystem::path WriteProgramSettings(const std::filesystem::path& dir,
                                                  const std::string& picture = {})
{
    const std::filesystem::path path = dir / "Program Settings.ini";
    std::ofstream file(path, std::ios::binary);
    file << "[OEM]\r\n";
    if (!picture.empty())
        file << "SplashWnd=" << picture << "\r\n";
    file << "SplashWndTime=0\r\n";
    return path;
}

inline void ResetProgram()
{
    posixtest::ResetUser();
    if (theApp.m_hSplashBitmap != nullptr)
        ::DeleteObject(theApp.m_hSplashBitmap);
    delete theApp.m_pPalette;
    theApp.m_hSplashBitmap = nullptr;
    theApp.m_pPalette = nullptr;
    theApp.m_bmi = {};
    std::memset(theApp.m_colorTable, 0, sizeof theApp.m_colorTable);
    theApp.m_bInitialized = FALSE;
    theApp.m_pMainWnd = nullptr;
    CSplashWnd::s_pSplashWnd = nullptr;
    CSplashWnd::s_bSplashEnabled = FALSE;
    CSplashWnd::s_bInSplashPaletteChange = FALSE;
    posixtest::ResetKernel();
    posixtest::UseHeadlessDisplay(1024, 768, 32);
}

class ProgramFixture : public ::testing::Test
{
protected:
    void SetUp() override { ResetProgram(); }

    void StartScreen(int bitsPerPixel)
    {
        posixtest::UseHeadlessDisplay(1024, 768, bitsPerPixel);
        m_depth = bitsPerPixel;
        m_system = SystemPalette();
        m_dir = std::filesystem::temp_directory_path() /
                ("splashwnd-paint-" + std::to_string(::getpid()));
        std::filesystem::create_directories(m_dir);
        posixtest::SetModuleFileName((m_dir / "splashwnd").u16string());
        WriteProgramSettings(m_dir);
    }

    void TearDown() override
    {
        ResetProgram();
        if (!m_dir.empty())
            std::filesystem::remove_all(m_dir);
    }

    // Hands the program a w x h file picture of kPictureColors, as its loader would: the
    // device bitmap, the header and a palette of the picture's colours.
    Picture GiveFilePicture(int width, int height)
    {
        Picture picture{width, height, {}};
        const int stride = (width + 3) & ~3;
        std::vector<BYTE> bits(static_cast<size_t>(stride * height));
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
            {
                const auto index = static_cast<BYTE>((x + 2 * y) % kPictureColors.size());
                bits[static_cast<size_t>((height - 1 - y) * stride + x)] = index; // bottom-up
                picture.pixels.push_back(kPictureColors[index]);
            }

        for (size_t i = 0; i < kPictureColors.size(); ++i)
            theApp.m_colorTable[i] = {GetBValue(kPictureColors[i]), GetGValue(kPictureColors[i]),
                                      GetRValue(kPictureColors[i]), 0};
        BITMAPINFOHEADER& header = theApp.m_bmi.bmiHeader;
        header = {};
        header.biSize = sizeof(BITMAPINFOHEADER);
        header.biWidth = width;
        header.biHeight = height;
        header.biPlanes = 1;
        header.biBitCount = 8;
        header.biCompression = BI_RGB;
        header.biClrUsed = static_cast<DWORD>(kPictureColors.size());

        // The header followed by the colour table, as CreateDIBitmap reads it.
        std::vector<BYTE> info(sizeof(BITMAPINFOHEADER) + kPictureColors.size() * sizeof(RGBQUAD));
        std::memcpy(info.data(), &header, sizeof(header));
        std::memcpy(info.data() + sizeof(header), theApp.m_colorTable,
                    kPictureColors.size() * sizeof(RGBQUAD));
        const HDC hdc = ::GetDC(nullptr);
        theApp.m_hSplashBitmap =
            ::CreateDIBitmap(hdc, &header, CBM_INIT, bits.data(),
                             reinterpret_cast<const BITMAPINFO*>(info.data()), DIB_RGB_COLORS);
        ::ReleaseDC(nullptr, hdc);
        EXPECT_NE(theApp.m_hSplashBitmap, nullptr);

        theApp.m_pPalette = MakePalette(kPictureColors);
        return picture;
    }

    // The program owns m_pPalette and deletes it with the splash window.
    template <size_t N> static CPalette* MakePalette(const std::array<COLORREF, N>& colors)
    {
        std::vector<BYTE> storage(sizeof(LOGPALETTE) + N * sizeof(PALETTEENTRY));
        auto* log = reinterpret_cast<LOGPALETTE*>(storage.data());
        log->palVersion = 0x300;
        log->palNumEntries = static_cast<WORD>(N);
        for (size_t i = 0; i < N; ++i)
            log->palPalEntry[i] = {GetRValue(colors[i]), GetGValue(colors[i]), GetBValue(colors[i]),
                                   0};
        auto* pPalette = new CPalette;
        EXPECT_TRUE(pPalette->CreatePalette(log));
        return pPalette;
    }

    COLORREF Shown(COLORREF c) const { return DeviceColor(m_depth, m_system, c); }

    static HWND Frame() { return AfxGetMainWnd() ? AfxGetMainWnd()->GetSafeHwnd() : nullptr; }
    static HWND Splash()
    {
        return CSplashWnd::s_pSplashWnd ? CSplashWnd::s_pSplashWnd->GetSafeHwnd() : nullptr;
    }

    int m_depth = 32;
    std::vector<COLORREF> m_system; // the system palette before the program started
    std::filesystem::path m_dir;
};

} // namespace splashtest
