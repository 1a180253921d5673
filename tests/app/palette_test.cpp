// Both windows' answers to the palette messages: when they realize the loaded image's
// palette, what they refresh, the re-entrancy guard, and the palette's end with the splash.
#include "program_fixture.h"

#include <array>
#include <string>

namespace
{

using splashtest::ProgramFixture;

enum class Target
{
    Splash,
    Frame,
};

enum class Sender
{
    Other,
    Self,
};

struct HandlerCase
{
    Target target;
    UINT message;
    Sender sender;
    bool withPalette;
    int realizations;
    bool invalidated;
};

std::string TargetName(Target target)
{
    return target == Target::Splash ? "Splash" : "Frame";
}

std::string CaseName(const ::testing::TestParamInfo<HandlerCase>& info)
{
    const HandlerCase& c = info.param;
    return TargetName(c.target) +
           (c.message == WM_PALETTECHANGED ? "PaletteChanged" : "QueryNewPalette") +
           (c.sender == Sender::Self ? "FromItself" : "") +
           (c.withPalette ? "WithPalette" : "WithoutPalette");
}

void PrintTo(const HandlerCase& c, std::ostream* os)
{
    *os << CaseName(::testing::TestParamInfo<HandlerCase>(c, 0));
}

void PrintTo(Target target, std::ostream* os)
{
    *os << TargetName(target);
}

class PaletteHandlerTest : public ProgramFixture, public ::testing::WithParamInterface<HandlerCase>
{
protected:
    HWND Window(Target target) const { return target == Target::Splash ? Splash() : Frame(); }
    HWND Other(Target target) const { return target == Target::Splash ? Frame() : Splash(); }
};

TEST_P(PaletteHandlerTest, RealizesOnlyWithAPaletteAndForAnotherWindow)
{
    const HandlerCase& c = GetParam();
    StartScreen(32);
    if (c.withPalette)
        GiveFilePicture(17, 9);
    ASSERT_TRUE(theApp.InitInstance());
    const HWND hwnd = Window(c.target);
    ASSERT_NE(hwnd, nullptr);
    ASSERT_NE(Other(c.target), nullptr);
    ::ValidateRect(hwnd, nullptr);

    const int before = posixtest::PaletteRealizations();
    const HWND hFocus = c.sender == Sender::Self ? hwnd : Other(c.target);
    const WPARAM wParam = c.message == WM_PALETTECHANGED ? reinterpret_cast<WPARAM>(hFocus) : 0;
    const LRESULT result = ::SendMessageW(hwnd, c.message, wParam, 0);
    EXPECT_EQ(posixtest::PaletteRealizations() - before, c.realizations);

    // The whole client area waits for a repaint; a window that is not showing keeps no update
    // region, so the hidden frame has none.
    RECT rcClient{};
    ::GetClientRect(hwnd, &rcClient);
    const bool invalidated = c.invalidated && ::IsWindowVisible(hwnd);
    RECT rcUpdate{};
    EXPECT_EQ(::GetUpdateRect(hwnd, &rcUpdate, FALSE) != FALSE, invalidated);
    if (invalidated)
    {
        EXPECT_TRUE(::EqualRect(&rcUpdate, &rcClient));
    }
    // The handler's own realization does not change the base class's answer.
    EXPECT_EQ(result, ::DefWindowProcW(hwnd, c.message, wParam, 0));
}

constexpr UINT kChanged = WM_PALETTECHANGED;
constexpr UINT kQuery = WM_QUERYNEWPALETTE;

INSTANTIATE_TEST_SUITE_P(
    Cases, PaletteHandlerTest,
    ::testing::Values(HandlerCase{Target::Splash, kChanged, Sender::Other, true, 1, false},
                      HandlerCase{Target::Splash, kChanged, Sender::Self, true, 0, false},
                      HandlerCase{Target::Splash, kChanged, Sender::Other, false, 0, false},
                      HandlerCase{Target::Splash, kQuery, Sender::Other, true, 1, true},
                      HandlerCase{Target::Splash, kQuery, Sender::Other, false, 0, false},
                      HandlerCase{Target::Frame, kChanged, Sender::Other, true, 1, false},
                      HandlerCase{Target::Frame, kChanged, Sender::Self, true, 0, false},
                      HandlerCase{Target::Frame, kChanged, Sender::Other, false, 0, false},
                      HandlerCase{Target::Frame, kQuery, Sender::Other, true, 1, true},
                      HandlerCase{Target::Frame, kQuery, Sender::Other, false, 0, false}),
    CaseName);

// A top-level window of another part of the desktop that answers the broadcast of a palette
// change by telling the target about its own palette, while the target is still realizing.
struct Echo
{
    HWND target = nullptr;
    int heard = 0;
    int nestedRealizations = -1;
};
Echo s_echo;

LRESULT CALLBACK EchoProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_PALETTECHANGED && reinterpret_cast<HWND>(wParam) != hwnd && s_echo.target)
    {
        ++s_echo.heard;
        const int before = posixtest::PaletteRealizations();
        ::SendMessageW(s_echo.target, WM_PALETTECHANGED, reinterpret_cast<WPARAM>(hwnd), 0);
        s_echo.nestedRealizations = posixtest::PaletteRealizations() - before;
        return 0;
    }
    return ::DefWindowProcW(hwnd, message, wParam, lParam);
}

HWND CreateEchoWindow()
{
    WNDCLASS wc = {};
    wc.lpfnWndProc = EchoProc;
    wc.hInstance = AfxGetInstanceHandle();
    wc.lpszClassName = _T("PaletteEcho");
    if (!::RegisterClassW(&wc))
        return nullptr;
    return ::CreateWindowExW(0, wc.lpszClassName, nullptr, WS_POPUP, 0, 0, 10, 10, nullptr, nullptr,
                             wc.hInstance, nullptr);
}

class PaletteGuardTest : public ProgramFixture, public ::testing::WithParamInterface<Target>
{
};

TEST_P(PaletteGuardTest, AChangeArrivingWhileRealizingIsIgnored)
{
    StartScreen(8); // realizing a new palette broadcasts the change to top-level windows
    GiveFilePicture(17, 9);
    ASSERT_TRUE(theApp.InitInstance());
    s_echo = {};
    const HWND hEcho = CreateEchoWindow();
    ASSERT_NE(hEcho, nullptr);
    const HWND hwnd = GetParam() == Target::Splash ? Splash() : Frame();
    s_echo.target = hwnd;

    ::SendMessageW(hwnd, WM_PALETTECHANGED, reinterpret_cast<WPARAM>(hEcho), 0);
    ASSERT_EQ(s_echo.heard, 1) << "the realization changed no system colours";
    EXPECT_EQ(s_echo.nestedRealizations, 0);
    EXPECT_NE(splashtest::SystemPalette(), m_system);

    // Once the handler has returned, the next change is answered again.
    s_echo.target = nullptr;
    const int before = posixtest::PaletteRealizations();
    ::SendMessageW(hwnd, WM_PALETTECHANGED, reinterpret_cast<WPARAM>(hEcho), 0);
    EXPECT_EQ(posixtest::PaletteRealizations() - before, 1);
    ::DestroyWindow(hEcho);
}

INSTANTIATE_TEST_SUITE_P(Windows, PaletteGuardTest,
                         ::testing::Values(Target::Splash, Target::Frame),
                         [](const auto& info) { return TargetName(info.param); });

// Every free entry of the 8-bit system palette gets a colour of its own, so every pixel that
// does not show a static colour changes its colour when the palette is realized.
std::array<COLORREF, 236> FreeEntryColors()
{
    std::array<COLORREF, 236> colors{};
    for (size_t i = 0; i < colors.size(); ++i)
        colors[i] = RGB(static_cast<BYTE>(i), 0x11, 0x33);
    return colors;
}

TEST_F(ProgramFixture, SplashKeepsItsColoursWhenAnotherWindowChangesThePalette)
{
    StartScreen(8);
    theApp.m_pPalette = MakePalette(FreeEntryColors());
    ASSERT_TRUE(theApp.InitInstance());
    RECT rc{};
    ::GetWindowRect(Splash(), &rc);
    std::vector<COLORREF> shown;
    for (int y = rc.top; y < rc.bottom; ++y)
        for (int x = rc.left; x < rc.right; ++x)
            shown.push_back(posixtest::GetScreenPixel(x, y));

    ::SendMessageW(Splash(), WM_PALETTECHANGED, reinterpret_cast<WPARAM>(Frame()), 0);
    const std::vector<COLORREF> system = splashtest::SystemPalette();
    ASSERT_NE(system, m_system);

    // Each pixel is recoloured to the nearest colour the new system palette has for it.
    int wrong = 0;
    int moved = 0;
    auto it = shown.begin();
    for (int y = rc.top; y < rc.bottom; ++y)
        for (int x = rc.left; x < rc.right; ++x, ++it)
        {
            const COLORREF expected = splashtest::DeviceColor(8, system, *it);
            moved += expected != *it;
            wrong += posixtest::GetScreenPixel(x, y) != expected;
        }
    EXPECT_GT(moved, 0) << "no pixel lost its colour: the check would prove nothing";
    EXPECT_EQ(wrong, 0);
}

TEST_F(ProgramFixture, AfterTheSplashThePaletteMessagesRealizeNothing)
{
    StartScreen(8);
    GiveFilePicture(17, 9);
    ASSERT_TRUE(theApp.InitInstance());
    const HWND hFrame = Frame();
    ASSERT_TRUE(::DestroyWindow(Splash()));
    ASSERT_EQ(Splash(), nullptr);
    EXPECT_EQ(theApp.m_pPalette, nullptr);
    EXPECT_EQ(theApp.m_hSplashBitmap, nullptr);

    const int before = posixtest::PaletteRealizations();
    const HWND hOther = ::GetDesktopWindow();
    ::SendMessageW(hFrame, WM_PALETTECHANGED, reinterpret_cast<WPARAM>(hOther), 0);
    ::SendMessageW(hFrame, WM_QUERYNEWPALETTE, 0, 0);
    EXPECT_EQ(posixtest::PaletteRealizations(), before);
    EXPECT_EQ(splashtest::SystemPalette(), m_system);
}

} // namespace
