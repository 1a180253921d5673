// Synthetic input through the headless display reaches the right window as the right message.
#include "user_fixture.h"

#include <chrono>
#include <thread>

using namespace usertest;

namespace
{

// Injects synthetic keys, button presses and pointer moves and checks which window, message and
// parameters come out of the queue. Tests start from the two windows of SetUp with an emptied
// queue, inject events and then take everything queued through InputMessages, which leaves out
// paint requests. Keys follow the focus, which the popup holds at the start, while buttons follow
// the pointer. The last test injects from a second thread to show that a waiting GetMessageW
// wakes.
class Input : public UserTest
{
protected:
    // A focused popup at (100, 100) 200 x 150, and a framed window at (400, 100).
    void SetUp() override
    {
        UserTest::SetUp();
        framed = CreateWindowExW(0, kClass, u"", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 400, 100, 300,
                                 200, nullptr, nullptr, nullptr, nullptr);
        popup = Popup(100, 100, 200, 150, WS_POPUP | WS_VISIBLE);
        // Whatever creating and showing the windows queued must be gone, or the tests that expect
        // exactly one message would count it too.
        Drain();
    }

    std::vector<MSG> InputMessages()
    {
        std::vector<MSG> out;
        for (const MSG& m : Drain())
        {
            // Paint requests depend on what was shown or activated and not on the injected event,
            // so they would upset the exact counts.
            if (m.message != WM_PAINT)
                out.push_back(m);
        }
        return out;
    }

    HWND framed = nullptr;
    HWND popup = nullptr;
};

TEST_F(Input, KeysGoToTheFocusWindow)
{
    ASSERT_EQ(GetFocus(), popup);
    struct Case
    {
        UINT key;
        bool down;
        bool alt;
        UINT expected;
    };
    // The same key gives WM_KEYDOWN or WM_SYSKEYDOWN depending on Alt alone.
    const Case cases[] = {
        {'Q', true, false, WM_KEYDOWN},
        {'Q', false, false, WM_KEYUP},
        {'Q', true, true, WM_SYSKEYDOWN},
        {VK_ESCAPE, true, false, WM_KEYDOWN},
    };
    for (const Case& c : cases)
    {
        ASSERT_TRUE(posixtest::InjectKey(c.key, c.down, c.alt));
        auto got = InputMessages();
        // Nothing here calls TranslateMessage, so a key press must not bring a character message
        // along with it.
        ASSERT_EQ(got.size(), 1u) << c.key;
        EXPECT_EQ(got[0].hwnd, popup);
        EXPECT_EQ(got[0].message, c.expected);
        EXPECT_EQ(got[0].wParam, c.key);
        // Bit 29 of lParam is the context code, set while Alt is held.
        EXPECT_EQ((got[0].lParam >> 29) & 1, c.alt ? 1 : 0);
    }
    // Without a focus window, keys reach the active window as system keys.
    SetFocus(nullptr);
    ASSERT_TRUE(posixtest::InjectKey('Z', true));
    auto got = InputMessages();
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].hwnd, popup);
    EXPECT_EQ(got[0].message, WM_SYSKEYDOWN);
}

TEST_F(Input, ButtonsGoToTheWindowUnderThePointer)
{
    struct Case
    {
        POINT at;
        int button;
        bool down;
        HWND target;
        UINT expected;
        WPARAM wParam;
        POINT where; // client coordinates, or screen ones for non-client messages
    };
    // The rows build on each other: the right button pressed in the third is not released, so the
    // middle press in the fourth carries both flags. Client coordinates are the point less the
    // popup's origin, 150 - 100 = 50 and 120 - 100 = 20, and (299, 249) is the popup's last pixel.
    // The caption press keeps screen coordinates and has the hit-test code in wParam.
    const Case cases[] = {
        {{150, 120}, 1, true, popup, WM_LBUTTONDOWN, MK_LBUTTON, {50, 20}},
        {{150, 120}, 1, false, popup, WM_LBUTTONUP, 0, {50, 20}},
        {{101, 101}, 3, true, popup, WM_RBUTTONDOWN, MK_RBUTTON, {1, 1}},
        {{299, 249}, 2, true, popup, WM_MBUTTONDOWN, MK_RBUTTON | MK_MBUTTON, {199, 149}},
        {{500, 110}, 1, true, framed, WM_NCLBUTTONDOWN, static_cast<WPARAM>(HTCAPTION), {500, 110}},
    };
    for (const Case& c : cases)
    {
        ASSERT_TRUE(posixtest::InjectButton(c.at, c.button, c.down));
        auto got = InputMessages();
        ASSERT_EQ(got.size(), 1u) << c.expected;
        EXPECT_EQ(got[0].hwnd, c.target);
        EXPECT_EQ(got[0].message, c.expected);
        EXPECT_EQ(got[0].wParam, c.wParam);
        EXPECT_EQ(GET_X_LPARAM(got[0].lParam), c.where.x);
        EXPECT_EQ(GET_Y_LPARAM(got[0].lParam), c.where.y);
        EXPECT_EQ(got[0].pt.x, c.at.x);
    }
    EXPECT_EQ(GetActiveWindow(), framed); // the click activated it

    // The framed window ends at x = 700 and y = 300, so this point is outside both. Injecting
    // still succeeds, but no window is told.
    ASSERT_TRUE(posixtest::InjectButton(POINT{900, 700}, 1, true)); // the desktop
    EXPECT_TRUE(InputMessages().empty());
}

TEST_F(Input, MotionCoalescesAndReportsClientCoordinates)
{
    // Two moves with no retrieval between them leave one message with the latest point: 120 - 100
    // = 20 and 130 - 100 = 30.
    posixtest::InjectMotion(POINT{110, 110});
    posixtest::InjectMotion(POINT{120, 130});
    auto got = InputMessages();
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].message, WM_MOUSEMOVE);
    EXPECT_EQ(GET_X_LPARAM(got[0].lParam), 20);
    EXPECT_EQ(GET_Y_LPARAM(got[0].lParam), 30);
    EXPECT_EQ(got[0].pt.x, 120) << "the message carries the cursor in screen coordinates";
    EXPECT_EQ(got[0].pt.y, 130);
}

TEST_F(Input, InjectionWakesABlockedGetMessage)
{
    // The delay gives the main thread time to block in GetMessageW before the key arrives.
    std::thread injector(
        []
        {
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            posixtest::InjectKey(VK_SPACE, true);
        });
    MSG msg{};
    auto start = std::chrono::steady_clock::now();
    BOOL got = GetMessageW(&msg, nullptr, 0, 0);
    // Joined before the checks, because destroying a thread that is still joinable ends the
    // program.
    injector.join();
    EXPECT_TRUE(got);
    EXPECT_EQ(msg.message, WM_KEYDOWN);
    // The limit is far above the 100 ms delay, so a busy machine does not fail the test.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
}

} // namespace
