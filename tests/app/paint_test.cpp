// What the splash puts on the screen: the built-in picture or the file picture, whole, at
// its own size from the window's corner, in the display's format, and nothing elsewhere.
#include "program_fixture.h"

#include "resource.h"

#include <sstream>

namespace
{

using splashtest::Picture;

constexpr RECT rcCentredSplash{342, 287, 342 + 341, 287 + 195}; // on the 1024 x 768 screen

// Bitmap 102 as the program's resources hold it: an 8-bit bottom-up DIB with its colours.
Picture BuiltInPicture()
{
    const HMODULE hModule = AfxGetResourceHandle();
    const HRSRC hInfo = ::FindResourceW(hModule, MAKEINTRESOURCEW(IDB_SPLASH), RT_BITMAP);
    const auto* data = static_cast<const BYTE*>(::LockResource(::LoadResource(hModule, hInfo)));
    if (data == nullptr)
    {
        ADD_FAILURE() << "bitmap " << IDB_SPLASH << " is not among the resources";
        return {};
    }
    BITMAPINFOHEADER header{};
    std::memcpy(&header, data, sizeof(header));
    if (header.biBitCount != 8 || header.biCompression != BI_RGB || header.biHeight <= 0)
    {
        ADD_FAILURE() << "bitmap " << IDB_SPLASH << " is not an 8-bit bottom-up DIB";
        return {};
    }
    const size_t colors = header.biClrUsed ? header.biClrUsed : 256;
    const BYTE* table = data + header.biSize;
    const BYTE* bits = table + colors * sizeof(RGBQUAD);
    const int stride = (header.biWidth + 3) & ~3;

    Picture picture{header.biWidth, header.biHeight, {}};
    for (int y = 0; y < picture.height; ++y)
        for (int x = 0; x < picture.width; ++x)
        {
            const BYTE index = bits[(picture.height - 1 - y) * stride + x];
            const BYTE* quad = table + size_t{index} * sizeof(RGBQUAD);
            picture.pixels.push_back(RGB(quad[2], quad[1], quad[0]));
        }
    return picture;
}

class ScreenTest : public splashtest::ProgramFixture
{
protected:
    void Start(int bitsPerPixel)
    {
        StartScreen(bitsPerPixel);
        m_desktop = posixtest::GetScreenPixel(0, 0);
    }

    // Every pixel of the screen: the picture, as the display shows it, at rc; the desktop
    // colour everywhere else.
    void ExpectScreen(const RECT& rc, const Picture& picture)
    {
        ASSERT_EQ(posixtest::GetScreenBitsPerPixel(), m_depth);
        ASSERT_EQ(rc.right - rc.left, picture.width);
        ASSERT_EQ(rc.bottom - rc.top, picture.height);
        int wrong = 0;
        std::ostringstream first;
        for (int y = 0; y < 768; ++y)
            for (int x = 0; x < 1024; ++x)
            {
                const bool inside = x >= rc.left && x < rc.right && y >= rc.top && y < rc.bottom;
                const COLORREF expected =
                    inside ? Shown(picture.At(x - rc.left, y - rc.top)) : m_desktop;
                const COLORREF shown = posixtest::GetScreenPixel(x, y);
                if (shown != expected && wrong++ < 5)
                    first << " (" << x << ", " << y << "): " << std::hex << shown << " not "
                          << expected << std::dec << ";";
            }
        EXPECT_EQ(wrong, 0) << "pixels differ, first:" << first.str();
    }

    COLORREF m_desktop = 0;
};

class PaintTest : public ScreenTest, public ::testing::WithParamInterface<int>
{
protected:
    void SetUp() override { Start(GetParam()); }
};

using BuiltInPaintTest = PaintTest;

TEST_P(BuiltInPaintTest, ShowsBitmap102CentredAndNothingElse)
{
    const Picture picture = BuiltInPicture();
    ASSERT_EQ(picture.width, 341);
    ASSERT_EQ(picture.height, 195);
    ASSERT_TRUE(theApp.InitInstance());
    ASSERT_NE(Splash(), nullptr);

    RECT rc{};
    ::GetWindowRect(Splash(), &rc);
    EXPECT_EQ(rc.left, rcCentredSplash.left);
    EXPECT_EQ(rc.top, rcCentredSplash.top);
    ExpectScreen(rc, picture);
    // The built-in picture brings no palette, so nothing is realized into the system palette.
    EXPECT_EQ(splashtest::SystemPalette(), m_system);
}

INSTANTIATE_TEST_SUITE_P(Depths, BuiltInPaintTest, ::testing::Values(32, 16, 8));

using FilePaintTest = PaintTest;

TEST_P(FilePaintTest, ShowsTheWholePictureFromTheCornerAndLeavesItIntact)
{
    const Picture picture = GiveFilePicture(17, 9);
    ASSERT_TRUE(theApp.InitInstance());
    ASSERT_NE(Splash(), nullptr);

    RECT rc{};
    ::GetWindowRect(Splash(), &rc);
    ExpectScreen(rc, picture);

    // A repaint realizes the picture's palette, shows the same and leaks nothing.
    const splashtest::Counts before = splashtest::LiveGdi();
    const int realizations = posixtest::PaletteRealizations();
    ::InvalidateRect(Splash(), nullptr, FALSE);
    ::UpdateWindow(Splash());
    EXPECT_GT(posixtest::PaletteRealizations(), realizations);
    EXPECT_EQ(splashtest::LiveGdi(), before);
    ExpectScreen(rc, picture);
    // Realized in the background: the system palette keeps its colours.
    EXPECT_EQ(splashtest::SystemPalette(), m_system);

    // The application's bitmap is selected nowhere now, and holds the picture unmarked.
    const HDC hdcMem = ::CreateCompatibleDC(nullptr);
    const HGDIOBJ hOld = ::SelectObject(hdcMem, theApp.m_hSplashBitmap);
    ASSERT_NE(hOld, nullptr);
    const posixtest::GdiPixels pixels = posixtest::ReadDcPixels(hdcMem);
    ASSERT_EQ(pixels.width, picture.width);
    ASSERT_EQ(pixels.height, picture.height);
    for (int y = 0; y < picture.height; ++y)
        for (int x = 0; x < picture.width; ++x)
            EXPECT_EQ(pixels.At(x, y), Shown(picture.At(x, y))) << x << ", " << y;
    ::SelectObject(hdcMem, hOld);
    ::DeleteDC(hdcMem);
}

INSTANTIATE_TEST_SUITE_P(Depths, FilePaintTest, ::testing::Values(32, 8));

class FailedPaintTest : public ScreenTest, public ::testing::WithParamInterface<bool>
{
};

// Whichever of a paint's contexts and bitmaps cannot be made, that paint leaves the window as
// it was, leaks nothing, and the next one draws the picture again.
TEST_P(FailedPaintTest, LeavesTheWindowAsItWasAndLeaksNothing)
{
    Start(32);
    const Picture picture = GetParam() ? GiveFilePicture(17, 9) : BuiltInPicture();
    ASSERT_TRUE(theApp.InitInstance());
    RECT rc{};
    ::GetWindowRect(Splash(), &rc);
    const splashtest::Counts before = splashtest::LiveGdi();
    for (int failures = 1; failures <= 4; ++failures)
    {
        SCOPED_TRACE(failures);
        posixtest::FailNextGdiCreations(failures);
        ::InvalidateRect(Splash(), nullptr, FALSE);
        ::UpdateWindow(Splash());
        posixtest::FailNextGdiCreations(0);
        EXPECT_EQ(splashtest::LiveGdi(), before);
        ExpectScreen(rc, picture);
    }
    ::InvalidateRect(Splash(), nullptr, FALSE);
    ::UpdateWindow(Splash());
    EXPECT_EQ(splashtest::LiveGdi(), before);
    ExpectScreen(rc, picture);
}

// When only the painter's scratch bitmap cannot be made (the paint and memory contexts come
// first), the file picture is copied to the window directly.
TEST_F(ScreenTest, FilePictureShowsWithoutTheScratchBitmap)
{
    Start(32);
    const Picture picture = GiveFilePicture(17, 9);
    ASSERT_TRUE(theApp.InitInstance());
    RECT rc{};
    ::GetWindowRect(Splash(), &rc);
    const splashtest::Counts before = splashtest::LiveGdi();

    // Cover the window, so that only a new paint can bring the picture back.
    const HDC hdc = ::GetDC(Splash());
    const RECT rcClient{0, 0, picture.width, picture.height};
    const HBRUSH hBrush = ::CreateSolidBrush(RGB(0x10, 0x20, 0x30));
    ::FillRect(hdc, &rcClient, hBrush);
    ::DeleteObject(hBrush);
    ::ReleaseDC(Splash(), hdc);

    posixtest::FailGdiCreationsAfter(2, 1);
    ::InvalidateRect(Splash(), nullptr, FALSE);
    ::UpdateWindow(Splash());
    posixtest::FailNextGdiCreations(0);
    EXPECT_EQ(splashtest::LiveGdi(), before);
    ExpectScreen(rc, picture);
}

INSTANTIATE_TEST_SUITE_P(Pictures, FailedPaintTest, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "File" : "BuiltIn"; });

} // namespace
