// A configured top-down picture painted: upright at its real size, through the painter with
// the picture's palette realized, as a bottom-up one is.
#include "program_fixture.h"

#include "bmp_files.h"

#include <algorithm>

namespace
{

using splashtest::kPictureColors;

// Stores an eight-bit picture with its rows reversed and a negative height, then starts the
// program on it and compares the screen with the picture pixel by pixel. The settings file leads
// the program to the picture, so both are written before InitInstance. A forced repaint between
// two readings of the palette realization count shows which route the pixels took.
class TopDownPaintTest : public splashtest::ProgramFixture
{
};

TEST_F(TopDownPaintTest, ShowsUprightThroughThePainter)
{
    // Comes first because it creates m_dir and writes settings that name no picture, which the
    // later call replaces. At 32 bits colours show unchanged, so the pixels compare directly with
    // kPictureColors.
    StartScreen(32);
    const int width = 17;
    const int height = 9;
    bmptest::Bmp bmp = bmptest::EightBit(width, height, kPictureColors.size());
    for (std::size_t i = 0; i < kPictureColors.size(); ++i)
        bmp.colors[i] = {GetBValue(kPictureColors[i]), GetGValue(kPictureColors[i]),
                         GetRValue(kPictureColors[i]), 0};
    // The same rows, stored top row first.
    const std::size_t stride = (width + 3) & ~3;
    // Exchanges row y with row height - 1 - y. With a stride of 20, y = 3 swaps bytes 60 to 79
    // with 100 to 119, and middle row 4 stays.
    for (int y = 0; y < height / 2; ++y)
        std::swap_ranges(bmp.bits.begin() + static_cast<std::ptrdiff_t>(y * stride),
                         bmp.bits.begin() + static_cast<std::ptrdiff_t>((y + 1) * stride),
                         bmp.bits.end() - static_cast<std::ptrdiff_t>((y + 1) * stride));
    bmp.height = -height;
    const bmptest::Bytes file = bmp.File();
    // The temporary stream closes at the end of this statement, so the bytes are on disk before
    // the program reads them.
    std::ofstream(m_dir / "pic.bmp", std::ios::binary)
        .write(reinterpret_cast<const char*>(file.data()),
               static_cast<std::streamsize>(file.size()));
    splashtest::WriteProgramSettings(m_dir, "pic.bmp");

    ASSERT_TRUE(theApp.InitInstance());
    ASSERT_NE(theApp.m_hSplashBitmap, nullptr);
    ASSERT_NE(Splash(), nullptr);
    RECT rc{};
    ::GetWindowRect(Splash(), &rc);
    ASSERT_EQ(rc.right - rc.left, width);
    ASSERT_EQ(rc.bottom - rc.top, height);

    const int realizations = posixtest::PaletteRealizations();
    ::InvalidateRect(Splash(), nullptr, FALSE);
    ::UpdateWindow(Splash());
    EXPECT_GT(posixtest::PaletteRealizations(), realizations) << "painted without the painter";
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            EXPECT_EQ(posixtest::GetScreenPixel(rc.left + x, rc.top + y),
                      kPictureColors[static_cast<std::size_t>((x + 2 * y) % 7)])
                << x << ", " << y;
}

} // namespace
