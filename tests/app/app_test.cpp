// The program in-process: start-up, the host messages, dismissal through PreTranslateMessage.
#include "HostMessages.h"
#include "MainFrm.h"
#include "Settings.h"
#include "SplashApp.h"
#include "SplashWnd.h"
#include "program_fixture.h"

#include "test_kernel.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <unistd.h>

namespace
{

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// Half of the space left over, rounded up: (1024 - 341) / 2 = 341.5 gives 342, and (768 - 195) / 2
// = 286.5 gives 287. The right and bottom edges lie just outside the window, as in any RECT.
constexpr RECT rcCentredSplash{342, 287, 342 + 341, 287 + 195}; // on the 1024 x 768 screen

class ProgramTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The application object and the splash pointer are shared by the whole process, so each
        // test resets them both before and after its body.
        splashtest::ResetProgram();
        // The process id keeps test executables that run at the same time apart. Tests in one
        // process share the name, so TearDown has to empty the folder for the next one.
        m_dir = fs::temp_directory_path() / ("splashwnd-app-" + std::to_string(::getpid()));
        fs::create_directories(m_dir);
        posixtest::SetModuleFileName((m_dir / "splashwnd").u16string());
    }

    // GoogleTest calls this even when a failed ASSERT has left the body early, so a half-started
    // program is reset too.
    void TearDown() override
    {
        splashtest::ResetProgram();
        fs::remove_all(m_dir);
    }

    void WriteSettings(const std::string& text)
    {
        // The temporary stream closes at the end of the statement, so the whole text is on disk
        // before the test goes on to start the program.
        std::ofstream(m_dir / "Program Settings.ini", std::ios::binary) << text;
    }

    static HWND Frame() { return AfxGetMainWnd()->GetSafeHwnd(); }
    static HWND Splash()
    {
        // Null stands for "no splash now"; the tests use that to see that a dismissal has
        // finished.
        return CSplashWnd::s_pSplashWnd ? CSplashWnd::s_pSplashWnd->GetSafeHwnd() : nullptr;
    }

    fs::path m_dir;
};

TEST_F(ProgramTest, SettingsPathIsTheModuleFolderPlusTheFileName)
{
    struct Case
    {
        std::u16string module;
        std::u16string expected;
    };
    // The rows pin that the path is kept up to its last slash. Without a slash nothing is cut, so
    // the file name follows the module name directly, and a backslash counts as an ordinary
    // character.
    const Case cases[] = {
        {u"/opt/product/bin/splashwnd", u"/opt/product/bin/Program Settings.ini"},
        {u"/splashwnd", u"/Program Settings.ini"},
        {u"splashwnd", u"splashwndProgram Settings.ini"},
        {u"/opt/with\\backslash/splashwnd", u"/opt/with\\backslash/Program Settings.ini"},
    };
    for (const Case& c : cases)
    {
        posixtest::SetModuleFileName(c.module);
        EXPECT_EQ(std::u16string(static_cast<LPCTSTR>(GetSettingsFilePath())), c.expected);
    }
}

TEST_F(ProgramTest, StartUpShowsTheSplashCentredTopMostOverAHiddenFrame)
{
    WriteSettings("[OEM]\r\nSplashWndTime=0\r\n");
    ASSERT_TRUE(theApp.InitInstance());

    const HWND hFrame = Frame();
    ASSERT_NE(hFrame, nullptr);
    TCHAR szClass[64] = {};
    ::GetClassNameW(hFrame, szClass, 64);
    EXPECT_EQ(std::u16string(szClass), u"KorvaneSplashWndClass");
    EXPECT_FALSE(::IsWindowVisible(hFrame));
    EXPECT_TRUE(::IsIconic(hFrame));

    const HWND hSplash = Splash();
    ASSERT_NE(hSplash, nullptr);
    EXPECT_TRUE(::IsWindowVisible(hSplash));
    RECT rc{};
    ::GetWindowRect(hSplash, &rc);
    EXPECT_EQ(rc.left, rcCentredSplash.left);
    EXPECT_EQ(rc.top, rcCentredSplash.top);
    EXPECT_EQ(rc.right, rcCentredSplash.right);
    EXPECT_EQ(rc.bottom, rcCentredSplash.bottom);
    EXPECT_TRUE(::GetWindowLongPtrW(hSplash, GWL_EXSTYLE) & WS_EX_TOPMOST);
    EXPECT_TRUE(::GetWindowLongPtrW(hSplash, GWL_EXSTYLE) & WS_EX_TOOLWINDOW)
        << "no taskbar button";
    EXPECT_EQ(::GetWindowLongPtrW(hSplash, GWL_STYLE) & (WS_POPUP | WS_VISIBLE),
              WS_POPUP | WS_VISIBLE);
    EXPECT_EQ(::GetFocus(), hSplash);

    EXPECT_EQ(::SendMessageW(hFrame, WM_SPLASH_GETWINDOW, 0, 0),
              reinterpret_cast<LRESULT>(hSplash));

    // A second request to show a splash while one exists changes nothing.
    CSplashWnd::ShowSplash(nullptr);
    // The handle has to be the same one, not just non-null: a second window taking the first one's
    // place would also leave a splash showing.
    EXPECT_EQ(Splash(), hSplash);
}

TEST_F(ProgramTest, GetWindowAnswersZeroBeforeAndAfterTheSplash)
{
    // The frame on its own, with the splash not yet enabled, as during start-up.
    WNDCLASS wndcls = {};
    // InitInstance is not called in this test, so the window class, the frame and the main window
    // pointer are set up by hand, in that order.
    wndcls.lpfnWndProc = ::DefWindowProcW;
    wndcls.hInstance = AfxGetInstanceHandle();
    wndcls.lpszClassName = szMainWndClass;
    ASSERT_TRUE(AfxRegisterClass(&wndcls));
    auto* pFrame = static_cast<CMainFrame*>(CMainFrame::classCMainFrame.CreateObject());
    ASSERT_TRUE(pFrame->LoadFrame(128, WS_OVERLAPPEDWINDOW | FWS_ADDTOTITLE));
    // AfxGetMainWnd answers from this pointer.
    theApp.m_pMainWnd = pFrame;
    const HWND hFrame = pFrame->GetSafeHwnd();
    EXPECT_EQ(::SendMessageW(hFrame, WM_SPLASH_GETWINDOW, 0, 0), 0);

    CSplashWnd::SetSplashEnabled(TRUE);
    CSplashWnd::ShowSplash(nullptr);
    const HWND hSplash = Splash();
    ASSERT_NE(hSplash, nullptr);
    EXPECT_EQ(::SendMessageW(hFrame, WM_SPLASH_GETWINDOW, 0, 0),
              reinterpret_cast<LRESULT>(hSplash));
    RECT rc{};
    ::GetWindowRect(hSplash, &rc);
    // No settings file is written in this test, so this is the built-in picture's size.
    EXPECT_EQ(rc.right - rc.left, 341);
    EXPECT_EQ(rc.bottom - rc.top, 195);

    // Closing the splash destroys it at once and then asks the frame to close.
    EXPECT_EQ(::SendMessageW(hFrame, WM_SPLASH_CONTROL, 1, 0), 0);
    MSG msg{};
    // The loop stops as soon as the splash is gone, so the WM_CLOSE meant for the frame stays in
    // the queue for the check below. It also stops on an empty queue, so a splash that never goes
    // fails the test instead of hanging it.
    while (Splash() != nullptr && ::PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE))
        ::DispatchMessageW(&msg);
    EXPECT_EQ(Splash(), nullptr);
    EXPECT_FALSE(::IsWindow(hSplash));
    ASSERT_TRUE(::IsWindow(hFrame));
    EXPECT_EQ(::SendMessageW(hFrame, WM_SPLASH_GETWINDOW, 0, 0), 0);
    // The close is posted and not sent, which is why the frame is still a window here. Looking
    // without removing leaves the message where it was.
    EXPECT_TRUE(::PeekMessageW(&msg, hFrame, WM_CLOSE, WM_CLOSE, PM_NOREMOVE));
}

constexpr UINT kXButtonDown = 0x020B; // a button-down that is not among the dismissing ones

struct FilterCase
{
    UINT message;
    bool dismisses;
};

class FilterTest : public ProgramTest, public ::testing::WithParamInterface<FilterCase>
{
};

TEST_P(FilterTest, KeyAndButtonDownsDismissAndAreConsumedAllElsePassesOn)
{
    WriteSettings("[OEM]\r\nSplashWndTime=0\r\n");
    ASSERT_TRUE(theApp.InitInstance());
    const HWND hSplash = Splash();
    ASSERT_NE(hSplash, nullptr);

    MSG msg{};
    msg.hwnd = Frame(); // aimed at any window of the program
    msg.message = GetParam().message;
    const auto start = Clock::now();
    // The filter is called directly and not through the message loop, so its answer can be read
    // and the posted close stays in the queue.
    const BOOL bConsumed = theApp.PreTranslateMessage(&msg);
    const auto elapsed = Clock::now() - start;

    if (GetParam().dismisses)
    {
        EXPECT_TRUE(bConsumed);
        EXPECT_EQ(Splash(), nullptr);
        EXPECT_FALSE(::IsWindow(hSplash));
        // The limit is 50 ms below the half second, to leave room for timer inaccuracy.
        EXPECT_GE(elapsed, std::chrono::milliseconds(450)); // hidden, then the half-second wait
        MSG posted{};
        EXPECT_TRUE(::PeekMessageW(&posted, Frame(), WM_CLOSE, WM_CLOSE, PM_NOREMOVE));
    }
    else
    {
        // Passed on to the loop, which dispatches it.
        EXPECT_FALSE(bConsumed);
        EXPECT_EQ(Splash(), hSplash);
        EXPECT_TRUE(::IsWindowVisible(hSplash));
    }
}

// The dismissing rows are the two key-downs and the left, right and middle button-downs, inside
// and outside the client area. Releases, characters, double-clicks, moves, the wheel, the timer
// and painting must pass on.
INSTANTIATE_TEST_SUITE_P(
    Messages, FilterTest,
    ::testing::Values(FilterCase{WM_KEYDOWN, true}, FilterCase{WM_SYSKEYDOWN, true},
                      FilterCase{WM_LBUTTONDOWN, true}, FilterCase{WM_RBUTTONDOWN, true},
                      FilterCase{WM_MBUTTONDOWN, true}, FilterCase{WM_NCLBUTTONDOWN, true},
                      FilterCase{WM_NCRBUTTONDOWN, true}, FilterCase{WM_NCMBUTTONDOWN, true},
                      FilterCase{WM_KEYUP, false}, FilterCase{WM_CHAR, false},
                      FilterCase{WM_SYSKEYUP, false}, FilterCase{WM_SYSCHAR, false},
                      FilterCase{WM_LBUTTONUP, false}, FilterCase{WM_RBUTTONUP, false},
                      FilterCase{WM_MBUTTONUP, false}, FilterCase{WM_LBUTTONDBLCLK, false},
                      FilterCase{WM_RBUTTONDBLCLK, false}, FilterCase{WM_NCLBUTTONUP, false},
                      FilterCase{WM_NCLBUTTONDBLCLK, false}, FilterCase{kXButtonDown, false},
                      FilterCase{WM_MOUSEMOVE, false}, FilterCase{WM_NCMOUSEMOVE, false},
                      FilterCase{WM_MOUSEWHEEL, false}, FilterCase{WM_TIMER, false},
                      FilterCase{WM_PAINT, false}),
    [](const ::testing::TestParamInfo<FilterCase>& info)
    {
        // "Message" takes 7 characters, a 32-bit number at most 8 hex digits and the terminator 1,
        // so 16 always suffice. WM_KEYDOWN, 0x0100, becomes "Message0100".
        char szName[16];
        std::snprintf(szName, sizeof szName, "Message%04X", info.param.message);
        return std::string(szName);
    });

// Messages until the deadline or until done() holds; the splash's timer ticks counted.
int PumpUntil(Clock::time_point deadline, HWND hSplash, const std::function<bool()>& done)
{
    int ticks = 0;
    MSG msg{};
    // The condition is tested only between messages, so a handler that waits can carry the call
    // past the deadline. Peeking instead of getting keeps an empty queue from blocking it.
    while (!done() && Clock::now() < deadline)
    {
        if (!::PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE))
        {
            ::Sleep(1);
            continue;
        }
        // The tick is counted before it is dispatched, because its handler may destroy the splash.
        // Messages go straight to their window here, without PreTranslateMessage.
        if (msg.message == WM_TIMER && msg.hwnd == hSplash)
            ++ticks;
        ::DispatchMessageW(&msg);
    }
    return ticks;
}

TEST_F(ProgramTest, AKeptSplashsTimerGoesOnTickingAndAsksAgainAtEachTick)
{
    constexpr int kInterval = 40;
    WriteSettings("[OEM]\r\nSplashWndTime=" + std::to_string(kInterval) + "\r\n");
    ASSERT_TRUE(theApp.InitInstance());
    const HWND hSplash = Splash();
    ASSERT_NE(hSplash, nullptr);
    EXPECT_EQ(::SendMessageW(Frame(), WM_SPLASH_CONTROL, 0, 0), 0); // keep

    // The window is 15 * 40 = 600 ms, yet only two ticks are demanded, so a slow machine still
    // passes. Two are enough to show that the first did not stop the timer. The predicate is
    // always false, so the full time is used.
    const int ticks = PumpUntil(Clock::now() + std::chrono::milliseconds(15 * kInterval), hSplash,
                                [] { return false; });
    EXPECT_GE(ticks, 2);
    ASSERT_EQ(Splash(), hSplash);

    // The keep lifted: the next tick dismisses.
    static_cast<CMainFrame*>(AfxGetMainWnd())->m_bCloseOnTimer = TRUE;
    // Five seconds is only the upper bound; the pump returns as soon as the splash is gone.
    PumpUntil(Clock::now() + std::chrono::seconds(5), hSplash, [] { return Splash() == nullptr; });
    EXPECT_EQ(Splash(), nullptr);
}

TEST_F(ProgramTest, WholeRunEndsAfterTheTimerAndTheHalfSecond)
{
    WriteSettings("[OEM]\r\nSplashWndTime=200\r\n");
    const auto start = Clock::now();
    ASSERT_TRUE(theApp.InitInstance());
    EXPECT_EQ(theApp.Run(), 0);
    const auto elapsed = Clock::now() - start;
    // 200 ms of timer plus the half-second wait make 700 ms, less 50 ms of tolerance. The upper
    // limit only catches a run that hangs for a while.
    EXPECT_GE(elapsed, std::chrono::milliseconds(650));
    EXPECT_LT(elapsed, std::chrono::seconds(10));
    EXPECT_EQ(Splash(), nullptr);
    EXPECT_EQ(AfxGetMainWnd(), nullptr);
}

} // namespace
