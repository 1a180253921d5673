// Window and screen DCs on the headless screen: drawing lands at the window's client area,
// clipped to it and to the screen, nothing is drawn for a hidden window; palette realization
// on a palette display tells the top-level windows; LoadBitmapW.
#include "gdi_fixtures.h"
#include "kernel/resources.h"
#include "test_display.h"
#include "test_user.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <vector>

using namespace gditest;

namespace
{

// These tests draw through window DCs on a 120 x 90 headless screen and then read screen pixels
// back. Each fixture test calls Start first, which resets the window state, picks the colour
// depth, registers the class and paints a known desktop colour; ink found afterwards therefore
// comes from the test's own drawing. The window procedure paints nothing and logs palette messages
// in a list shared with the tests. The last tests need no fixture: they load the splash bitmap and
// compare its bytes with a separate decoding of the same resource.
constexpr const WCHAR* kClass = u"GdiTestWindow";
constexpr COLORREF kDesktop = RGB(0x12, 0x34, 0x56);
constexpr COLORREF kInk = RGB(0xFF, 0x00, 0x80);

// The list is a function-local static returned by reference, so Proc and the tests see the same
// one; Start clears it between tests.
std::vector<std::pair<HWND, WPARAM>>& PaletteChanges()
{
    static std::vector<std::pair<HWND, WPARAM>> changes;
    return changes;
}

LRESULT CALLBACK Proc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    // The message is logged and then still passed on to DefWindowProcW.
    if (msg == WM_PALETTECHANGED)
        PaletteChanges().emplace_back(hwnd, wParam);
    // Both messages are answered without drawing. A background fill here would change the pixels
    // that the tests count as desktop or ink.
    if (msg == WM_ERASEBKGND || msg == WM_PAINT)
    {
        // Validating empties the update region; otherwise WM_PAINT would keep being generated.
        ValidateRect(hwnd, nullptr);
        return 1;
    }
    return DefWindowProcW(hwnd, msg, wParam, lParam);
}

class WindowDcTest : public testing::Test
{
protected:
    void Start(int bitsPerPixel)
    {
        posixtest::ResetUser();
        posixtest::UseHeadlessDisplay(120, 90, bitsPerPixel);
        PaletteChanges().clear();
        WNDCLASSW wc{};
        wc.lpfnWndProc = Proc;
        wc.lpszClassName = kClass;
        ASSERT_NE(RegisterClassW(&wc), 0);
        // A known desktop under every window.
        HDC screen = GetDC(nullptr);
        // UniqueBrush is declared further down in the class, which works because member function
        // bodies see the whole class.
        const UniqueBrush brush(CreateSolidBrush(kDesktop));
        const RECT all{0, 0, 120, 90};
        FillRect(screen, &all, static_cast<HBRUSH>(brush.get()));
        ReleaseDC(nullptr, screen);
    }
    void TearDown() override
    {
        posixtest::ResetUser();
        posixtest::ForgetDisplay(); // later tests choose from SPLASHWND_DISPLAY again
    }

    HWND Popup(int x, int y, int w, int h, bool visible)
    {
        // A WS_POPUP window without border styles has a client area equal to its window rectangle,
        // so x and y are also the screen position of client (0, 0). The expected coordinates in
        // the tests rely on this.
        return CreateWindowExW(0, kClass, u"", WS_POPUP | (visible ? WS_VISIBLE : 0), x, y, w, h,
                               nullptr, nullptr, nullptr, nullptr);
    }

    using UniqueBrush = Unique<HBRUSH>;

    // Screen pixels equal to kInk, as points.
    static std::vector<POINT> Inked()
    {
        std::vector<POINT> points;
        // The scan goes row by row, so for a solid rectangle front() is its top left pixel and
        // back() its bottom right one. The bounds must match the screen size set in Start.
        for (int y = 0; y < 90; ++y)
            for (int x = 0; x < 120; ++x)
                if (posixtest::GetScreenPixel(x, y) == kInk)
                    points.push_back({x, y});
        return points;
    }

    static void FillClient(HWND hwnd, const RECT& rect)
    {
        HDC dc = GetDC(hwnd);
        // ASSERT macros return from the enclosing function without a value, so this helper has to
        // stay void.
        ASSERT_NE(dc, nullptr);
        const UniqueBrush brush(CreateSolidBrush(kInk));
        FillRect(dc, &rect, static_cast<HBRUSH>(brush.get()));
        ReleaseDC(hwnd, dc);
    }
};

TEST_F(WindowDcTest, DrawingLandsInTheClientAreaOnly)
{
    Start(32);
    HWND hwnd = Popup(30, 20, 10, 5, true);
    ASSERT_NE(hwnd, nullptr);
    const int presents = posixtest::GetPresentCount();
    // The rectangle overshoots the client area on every side, so only clipping can bring the
    // result down to 10 x 5 = 50 pixels. The last one is at 30 + 10 - 1 = 39 and 20 + 5 - 1 = 24.
    FillClient(hwnd, {-50, -50, 500, 500});
    const std::vector<POINT> inked = Inked();
    ASSERT_EQ(inked.size(), 50u);
    EXPECT_EQ(inked.front().x, 30);
    EXPECT_EQ(inked.front().y, 20);
    EXPECT_EQ(inked.back().x, 39);
    EXPECT_EQ(inked.back().y, 24);
    EXPECT_GT(posixtest::GetPresentCount(), presents);
    EXPECT_EQ(posixtest::GetScreenPixel(29, 20), kDesktop);
}

TEST_F(WindowDcTest, ClipsToTheScreenAndBlitsThroughTheWindowOrigin)
{
    Start(32);
    // The origin is off the screen: client x 4 to 7 and y 3 to 5 land on screen x 0 to 3 and y 0
    // to 2.
    HWND hwnd = Popup(-4, -3, 8, 6, true);
    ASSERT_NE(hwnd, nullptr);
    FillClient(hwnd, {0, 0, 8, 6});
    EXPECT_EQ(Inked().size(), 12u); // the 4 x 3 part on the screen

    // A BitBlt of one pixel at client (5, 4) lands at screen (1, 1).
    const UniqueBitmap bitmap(MakeBitmap(1, 1, {RGB(1, 2, 3)}));
    const UniqueDc source = MemoryDc();
    SelectObject(source.get(), bitmap.get());
    HDC dc = GetDC(hwnd);
    EXPECT_TRUE(BitBlt(dc, 5, 4, 1, 1, source.get(), 0, 0, SRCCOPY));
    EXPECT_EQ(GetPixel(dc, 5, 4), RGB(1, 2, 3));
    // Client x runs from 0 to 7, so 8 is the first column outside.
    EXPECT_EQ(GetPixel(dc, 8, 0), CLR_INVALID); // outside the client area
    ReleaseDC(hwnd, dc);
    EXPECT_EQ(posixtest::GetScreenPixel(1, 1), RGB(1, 2, 3));
}

TEST_F(WindowDcTest, AWindowBehindAnotherKeepsItsPixelsAndShowsOnlyWhereUncovered)
{
    Start(32);
    HWND back = Popup(10, 10, 20, 10, true);
    // The window created later lies on top. The back one spans x 10 to 29 and this one starts at
    // 20, which leaves x 10 to 19 uncovered: 10 x 10 pixels.
    HWND front = Popup(20, 10, 20, 10, true);
    ASSERT_NE(front, nullptr);
    FillClient(back, {0, 0, 20, 10});
    const std::vector<POINT> inked = Inked();
    ASSERT_EQ(inked.size(), 100u); // the left half; the front window covers the rest
    EXPECT_EQ(
        std::max_element(inked.begin(), inked.end(), [](POINT a, POINT b) { return a.x < b.x; })->x,
        19);
    // The covered pixels are still the window's own.
    HDC dc = GetDC(back);
    // Client (15, 5) is screen (25, 15), under the front window, yet reading through the DC gives
    // the ink drawn there.
    EXPECT_EQ(GetPixel(dc, 15, 5), kInk);
    ReleaseDC(back, dc);
}

TEST_F(WindowDcTest, HiddenWindowsDrawNothing)
{
    Start(32);
    HWND hwnd = Popup(10, 10, 20, 20, false);
    ASSERT_NE(hwnd, nullptr);
    // FillClient also asserts that a hidden window still gets a DC; it is the drawing that has no
    // effect.
    FillClient(hwnd, {0, 0, 20, 20});
    EXPECT_TRUE(Inked().empty());
    // Counted before GetDC so that the checks below show one DC object added and then removed by
    // ReleaseDC.
    const int windowDcs = posixtest::LiveGdiObjects(posixtest::GdiKind::WindowDc);
    HDC dc = GetDC(hwnd);
    EXPECT_EQ(posixtest::LiveGdiObjects(posixtest::GdiKind::WindowDc), windowDcs + 1);
    EXPECT_EQ(SetPixel(dc, 1, 1, kInk), CLR_INVALID);
    ReleaseDC(hwnd, dc);
    EXPECT_EQ(posixtest::LiveGdiObjects(posixtest::GdiKind::WindowDc), windowDcs);
}

// A DC kept while its window moves, hides and goes draws where the window is then.
TEST_F(WindowDcTest, AKeptDcFollowsItsWindow)
{
    Start(32);
    HWND parent = Popup(10, 10, 40, 30, true);
    HWND child = CreateWindowExW(0, kClass, u"", WS_CHILD | WS_VISIBLE, 5, 5, 4, 4, parent, nullptr,
                                 nullptr, nullptr);
    ASSERT_NE(child, nullptr);
    // This one DC is used for the rest of the test, so its position and visibility have to be
    // worked out at each drawing call and not fixed here.
    HDC dc = GetDC(child);
    ASSERT_NE(dc, nullptr);
    ASSERT_TRUE(SetWindowPos(parent, nullptr, 60, 40, 0, 0, SWP_NOSIZE | SWP_NOZORDER));
    EXPECT_NE(SetPixel(dc, 1, 2, kInk), CLR_INVALID);
    EXPECT_EQ(posixtest::GetScreenPixel(66, 47), kInk); // 60 + 5 + 1, 40 + 5 + 2

    // Only the parent is hidden. The child's drawing must stop because an ancestor does not show,
    // and resume below with the same DC.
    ShowWindow(parent, SW_HIDE); // the child no longer shows
    EXPECT_EQ(SetPixel(dc, 2, 2, kInk), CLR_INVALID);
    ShowWindow(parent, SW_SHOWNA);
    EXPECT_NE(SetPixel(dc, 2, 2, kInk), CLR_INVALID);

    // Destroying the parent destroys the child too. The DC outlives its window: drawing fails, but
    // ReleaseDC still accepts the pair and returns 1.
    ASSERT_TRUE(DestroyWindow(parent));
    EXPECT_EQ(SetPixel(dc, 3, 3, kInk), CLR_INVALID);
    EXPECT_EQ(ReleaseDC(child, dc), 1);
}

TEST_F(WindowDcTest, ForegroundRealizationOnAPaletteDisplayTellsTopLevelWindows)
{
    Start(8);
    HWND first = Popup(0, 0, 10, 10, true);
    // Left hidden to show that the palette message reaches top-level windows whether or not they
    // are visible.
    HWND second = Popup(20, 0, 10, 10, false);
    ASSERT_NE(second, nullptr);
    // The colour is one step of blue away from kDesktop, so it is close to, but not the same as,
    // the colour already painted.
    LOGPALETTE log{0x300, 1, {{0x12, 0x34, 0x57, 0}}};
    const UniquePalette palette(CreatePalette(&log));
    HDC dc = GetDC(first);
    SelectPalette(dc, palette.get(), FALSE);
    EXPECT_EQ(RealizePalette(dc), 1u);
    EXPECT_TRUE(UpdateColors(dc));
    ReleaseDC(first, dc);
    // Both windows are told, including the one that realized the palette, and wParam names that
    // window in each case.
    const std::vector<std::pair<HWND, WPARAM>> expected = {
        {first, reinterpret_cast<WPARAM>(first)}, {second, reinterpret_cast<WPARAM>(first)}};
    // A copy is sorted, and so is the expected list, because the order in which the windows are
    // told is not part of the check.
    auto changes = PaletteChanges();
    std::sort(changes.begin(), changes.end());
    auto want = expected;
    std::sort(want.begin(), want.end());
    EXPECT_EQ(changes, want);
}

TEST_F(WindowDcTest, UpdateColorsKeepsWhatTheWindowShowedAfterThePaletteChanged)
{
    Start(8);
    HWND hwnd = Popup(0, 0, 4, 4, true);
    HDC dc = GetDC(hwnd);
    // SetPixel returns the colour really stored, which on an 8-bit display can differ from the one
    // asked for. The near colour is built from this result.
    const COLORREF before = SetPixel(dc, 0, 0, RGB(0x80, 0x80, 0x40));
    // 236 new colours take every free entry; one of them is a step away from the pixel's.
    const COLORREF near =
        RGB(static_cast<BYTE>(GetRValue(before) + 1), GetGValue(before), GetBValue(before));
    // LOGPALETTE already contains one entry, so this leaves room for one more than the 236 used.
    std::vector<BYTE> bytes(sizeof(LOGPALETTE) + 236 * sizeof(PALETTEENTRY));
    auto* log = reinterpret_cast<LOGPALETTE*>(bytes.data());
    log->palVersion = 0x300;
    log->palNumEntries = 236;
    std::vector<PALETTEENTRY> entries;
    for (int i = 0; i < 235; ++i)
        entries.push_back({static_cast<BYTE>(i), 0, 1, 0});
    entries.push_back({GetRValue(near), GetGValue(near), GetBValue(near), 0});
    // The entries are copied in by byte offset because palPalEntry is declared with a single
    // element.
    std::memcpy(bytes.data() + offsetof(LOGPALETTE, palPalEntry), entries.data(),
                entries.size() * sizeof(PALETTEENTRY));
    const UniquePalette palette(CreatePalette(log));
    SelectPalette(dc, palette.get(), FALSE);
    // A result of 236 means that every entry was mapped: 235 reds from 0 to 234 with blue 1, plus
    // the near colour.
    EXPECT_EQ(RealizePalette(dc), 236u);
    EXPECT_NE(posixtest::GetScreenPixel(0, 0), before); // its index shows a new colour now
    // The pixel is matched again from the colour it had before the change, so it ends on the near
    // colour, one step of red away.
    EXPECT_TRUE(UpdateColors(dc));
    EXPECT_EQ(posixtest::GetScreenPixel(0, 0), near);
    ReleaseDC(hwnd, dc);
}

TEST(LoadBitmapW, MakesTheSplashResourceAndRefusesUnknownIds)
{
    const UniqueBitmap bitmap(LoadBitmapW(nullptr, MAKEINTRESOURCEW(102)));
    ASSERT_NE(bitmap, nullptr);
    BITMAP info{};
    ASSERT_EQ(GetObjectW(bitmap.get(), sizeof info, &info), int{sizeof info});
    EXPECT_EQ(info.bmWidth, 341);
    EXPECT_EQ(info.bmHeight, 195);
    // Cleared first so that a nonzero error below must come from the failed load.
    SetLastError(0);
    EXPECT_EQ(LoadBitmapW(nullptr, MAKEINTRESOURCEW(4242)), nullptr);
    EXPECT_NE(GetLastError(), 0u);
}

// The splash picture decoded from its DIB, as CreateDIBitmap makes it, in the device's bytes.
std::vector<BYTE> DecodedSplash(int width, int height)
{
    const posix::res::Resource* resource = posix::res::Find(2, 102); // RT_BITMAP
    // ASSERT cannot be used in a function that returns a value, so a missing resource is reported
    // here and an empty vector returned, which the caller asserts against.
    EXPECT_NE(resource, nullptr);
    if (resource == nullptr)
        return {};
    const auto* info = reinterpret_cast<const BITMAPINFO*>(resource->data.data());
    // The pixels follow the header and the colour table. A biClrUsed of 0 means a full table: at 8
    // bits per pixel that is 256 entries of 4 bytes, so 1024 bytes are skipped after the header.
    const BYTE* bits =
        resource->data.data() + info->bmiHeader.biSize +
        sizeof(RGBQUAD) * (info->bmiHeader.biClrUsed != 0 ? info->bmiHeader.biClrUsed
                                                          : 1u << info->bmiHeader.biBitCount);
    const UniqueBitmap decoded(
        CreateDIBitmap(nullptr, &info->bmiHeader, CBM_INIT, bits, info, DIB_RGB_COLORS));
    BITMAP shape{};
    GetObjectW(decoded.get(), sizeof shape, &shape);
    EXPECT_EQ(shape.bmWidth, width);
    EXPECT_EQ(shape.bmHeight, height);
    // The size uses the device bitmap's row stride, not the DIB's. At 32 bits per pixel it would
    // be 341 * 4 = 1364 bytes a row, times 195 rows.
    std::vector<BYTE> bytes(static_cast<size_t>(shape.bmWidthBytes) * height);
    GetBitmapBits(decoded.get(), static_cast<LONG>(bytes.size()), bytes.data());
    return bytes;
}

// The size comes from the decoded picture, so a bitmap with fewer bytes, for instance at a lower
// depth, fails the count check.
std::vector<BYTE> BitsOf(HBITMAP bitmap, size_t size)
{
    std::vector<BYTE> bytes(size);
    EXPECT_EQ(GetBitmapBits(bitmap, static_cast<LONG>(size), bytes.data()),
              static_cast<LONG>(size));
    return bytes;
}

// On a 32-bit display the bitmap is the picture made at build time, elsewhere it is decoded:
// either way it holds, to the byte, what decoding the resource gives, and drawing on one
// loaded bitmap changes neither the next one nor the resource.
TEST(LoadBitmapW, HoldsWhatDecodingTheResourceGivesAndKeepsItWhenDrawnOn)
{
    constexpr int kWidth = 341, kHeight = 195;
    const std::vector<BYTE> decoded = DecodedSplash(kWidth, kHeight);
    ASSERT_FALSE(decoded.empty());
    const UniqueBitmap first(LoadBitmapW(nullptr, MAKEINTRESOURCEW(102)));
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(BitsOf(first.get(), decoded.size()), decoded);

    const UniqueDc dc = MemoryDc();
    const HGDIOBJ old = SelectObject(dc.get(), first.get());
    // The nearest colour the DC can show is used, so reading the pixel back matches exactly at any
    // display depth.
    const COLORREF ink = GetNearestColor(dc.get(), RGB(0x11, 0x22, 0x33));
    SetPixel(dc.get(), 0, 0, ink);
    EXPECT_EQ(GetPixel(dc.get(), 0, 0), ink);
    SelectObject(dc.get(), old);

    // Loaded only after the first bitmap was drawn on, so pixels shared between the two, or with
    // the resource, would show the ink here.
    const UniqueBitmap second(LoadBitmapW(nullptr, MAKEINTRESOURCEW(102)));
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(BitsOf(second.get(), decoded.size()), decoded);
    // Confirms that the drawing did change the first bitmap's bytes; without that, the second one
    // matching would prove nothing.
    EXPECT_NE(BitsOf(first.get(), decoded.size()), decoded);
}

} // namespace
