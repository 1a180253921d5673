// The message queue: retrieval order, timers, sent messages, errors.
#include "user_fixture.h"

#include "user/delivery.h"
#include "user/loop.h"

#include <chrono>
#include <ctime>
#include <poll.h>
#include <thread>
#include <unistd.h>

using namespace usertest;

namespace
{

// Checks the order in which a thread's queue hands out work and what the retrieval calls return.
// Work comes from posted messages, timers, invalid windows, injected keys and a pipe that plays
// another process; tests take it out with PeekMessageW or GetMessageW, or go round the queue with
// SendMessageW and UpdateWindow. The fixture's Handler supplies results for chosen messages, and
// its Log shows what reached a window procedure. Several tests run in real time, with sleeps and
// intervals that leave a clear gap between a timer that is due and one that is not.
class Queue : public UserTest
{
};

// A pipe whose readable end is watched like the host endpoint's sockets: when it is ready,
// the callback delivers a message "sent from another process".
class FakePeer
{
public:
    // The callback captures this, so the object must stay where it is for as long as the pipe is
    // watched.
    explicit FakePeer(HWND target) : target_(target)
    {
        EXPECT_EQ(pipe(fds_), 0);
        posix::loop::Watch(fds_[0], POLLIN,
                           [this](short)
                           {
                               // The byte has to be taken out, or the pipe would stay readable and
                               // the message would be delivered again.
                               char c = 0;
                               EXPECT_EQ(read(fds_[0], &c, 1), 1);
                               result_ = posix::user::DeliverSentMessage(target_, WM_APP + 1, 0, 0);
                           });
    }
    ~FakePeer()
    {
        // The watch ends before the descriptors close, so the loop cannot poll a closed one, or a
        // number since reused for another file.
        posix::loop::Unwatch(fds_[0]);
        close(fds_[0]);
        close(fds_[1]);
    }
    // Only makes the pipe readable. The message is delivered later, when the loop notices, so
    // result() stays 0 until then.
    void Send() { EXPECT_EQ(write(fds_[1], "x", 1), 1); }
    LRESULT result() const { return result_; }

private:
    HWND target_;
    int fds_[2]{-1, -1};
    LRESULT result_ = 0;
};

TEST_F(Queue, RetrievalOrderSentPostedInputQuitPaintTimer)
{
    HWND hwnd = Popup(0, 0, 100, 100, WS_POPUP | WS_VISIBLE);
    Drain();
    bool sentWasInSend = false;
    // The 77 travels back through DeliverSentMessage into peer.result(). The second message
    // returns what InSendMessage says, so that a plain SendMessageW can be compared with the
    // peer's.
    Handler() = [&](HWND, UINT msg, WPARAM, LPARAM) -> std::optional<LRESULT>
    {
        if (msg == WM_APP + 1)
        {
            sentWasInSend = InSendMessage() != FALSE;
            return 77;
        }
        if (msg == WM_APP + 2)
            return InSendMessage() ? 1 : 0;
        return std::nullopt;
    };
    FakePeer peer(hwnd);

    // The sources are made ready in exactly the reverse of the expected order, so the result
    // cannot come from order of arrival.
    SetTimer(hwnd, 5, 10, nullptr);
    std::this_thread::sleep_for(std::chrono::milliseconds(30)); // timer due
    InvalidateRect(hwnd, nullptr, FALSE);
    PostQuitMessage(3);
    ASSERT_TRUE(posixtest::InjectKey('A', true));
    PostMessageW(hwnd, WM_USER, 1, 2);
    peer.Send();
    // Emptied so that the front entry, once the first message is retrieved, shows what ran during
    // that call.
    Log().clear();

    std::vector<UINT> order;
    MSG msg{};
    // Stops at five because the timer repeats and would go on supplying messages.
    while (order.size() < 5 && PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE))
    {
        if (order.empty())
        {
            // The sent message was handled before anything was retrieved.
            ASSERT_FALSE(Log().empty());
            EXPECT_EQ(Log().front().msg, static_cast<UINT>(WM_APP + 1));
        }
        order.push_back(msg.message);
        // An invalid window goes on giving WM_PAINT until it is validated, and the timer behind it
        // would never get its turn.
        if (msg.message == WM_PAINT)
            ValidateRect(hwnd, nullptr);
    }
    const std::vector<UINT> expected = {WM_USER, WM_KEYDOWN, WM_QUIT, WM_PAINT, WM_TIMER};
    EXPECT_EQ(order, expected);
    EXPECT_TRUE(sentWasInSend);
    EXPECT_EQ(peer.result(), 77);
    EXPECT_EQ(SendMessageW(hwnd, WM_APP + 2, 0, 0),
              0); // a local send is not "from another process"
    EXPECT_FALSE(InSendMessage());
}

TEST_F(Queue, GetMessageReturnsZeroForQuitAndMinusOneForABadWindow)
{
    HWND hwnd = Popup(0, 0, 1, 1);
    // Gives a handle that was once valid and now names no window.
    DestroyWindow(hwnd);
    MSG msg{};
    SetLastError(0);
    // The error value is not zero, so a loop that tests only for zero would take it for a message.
    EXPECT_EQ(GetMessageW(&msg, hwnd, 0, 0), -1);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_WINDOW_HANDLE);
    PostQuitMessage(9);
    EXPECT_EQ(GetMessageW(&msg, nullptr, 0, 0), 0);
    EXPECT_EQ(msg.message, WM_QUIT);
    EXPECT_EQ(msg.wParam, 9u);
    // Retrieving WM_QUIT uses up the request, so the queue is empty again.
    EXPECT_FALSE(PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE));
}

TEST_F(Queue, PostedAndThreadMessagesKeepTheirOrderAndFilter)
{
    HWND a = Popup(0, 0, 1, 1), b = Popup(0, 0, 1, 1);
    PostMessageW(a, WM_USER + 1, 0, 0);
    PostMessageW(b, WM_USER + 2, 0, 0);
    PostThreadMessageW(GetCurrentThreadId(), WM_USER + 3, 0, 0);
    EXPECT_FALSE(PostThreadMessageW(GetCurrentThreadId() + 1, WM_USER, 0, 0));
    MSG msg{};
    // The window filter passes over the older message for a. PM_NOREMOVE leaves the one for b
    // queued, and it comes out last below.
    ASSERT_TRUE(PeekMessageW(&msg, b, 0, 0, PM_NOREMOVE));
    EXPECT_EQ(msg.message, WM_USER + 2u);
    // A range of one message reaches the third post past two older ones. It was posted to the
    // thread and not to a window, hence the null hwnd.
    ASSERT_TRUE(PeekMessageW(&msg, nullptr, WM_USER + 3, WM_USER + 3, PM_REMOVE));
    EXPECT_EQ(msg.hwnd, nullptr);
    // The messages the filters passed over are still there in the order they were posted.
    ASSERT_TRUE(GetMessageW(&msg, nullptr, 0, 0));
    EXPECT_EQ(msg.message, WM_USER + 1u);
    ASSERT_TRUE(GetMessageW(&msg, nullptr, 0, 0));
    EXPECT_EQ(msg.message, WM_USER + 2u);
    EXPECT_FALSE(PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE));
}

TEST_F(Queue, AFilteredWaitIgnoresOtherWindowsTimersAndStillWakes)
{
    HWND a = Popup(0, 0, 1, 1), b = Popup(0, 0, 1, 1);
    SetTimer(a, 1, 10, nullptr);
    SetTimer(b, 2, 300, nullptr);
    MSG msg{};
    // clock() counts processor time, not elapsed time: sleeping for b's 300 ms costs almost
    // nothing, while spinning would use about 0.3 s and exceed the limit of 0.1.
    std::clock_t cpu = std::clock();
    ASSERT_TRUE(GetMessageW(&msg, b, 0, 0)); // a's due timer neither wakes nor satisfies it
    // The thread slept in its wait rather than spinning on a's due timer.
    EXPECT_LT(static_cast<double>(std::clock() - cpu) / CLOCKS_PER_SEC, 0.1);
    EXPECT_EQ(msg.hwnd, b);
    EXPECT_EQ(msg.message, WM_TIMER);
    EXPECT_EQ(msg.wParam, 2u);
}

TEST_F(Queue, SendMessageRunsTheProcedureAtOnceAndReenters)
{
    HWND hwnd = Popup(0, 0, 1, 1);
    // Each level doubles the result of the one inside it, and wParam 0 returns 1. Starting at 5
    // therefore gives 2 * 2 * 2 * 2 * 2 = 32, with the nested sends running inside the outer one.
    Handler() = [](HWND h, UINT msg, WPARAM wParam, LPARAM) -> std::optional<LRESULT>
    {
        if (msg != WM_USER)
            return std::nullopt;
        if (wParam == 0)
            return 1;
        return SendMessageW(h, WM_USER, wParam - 1, 0) * 2;
    };
    EXPECT_EQ(SendMessageW(hwnd, WM_USER, 5, 0), 32);
    DWORD_PTR result = 0;
    // The return value says only that the send completed; the procedure's answer, 2 * 2 = 4, comes
    // through the pointer.
    EXPECT_EQ(SendMessageTimeoutW(hwnd, WM_USER, 2, 0, SMTO_ABORTIFHUNG, 100, &result), 1);
    EXPECT_EQ(result, 4u);
    EXPECT_EQ(posixtest::GetUserCounts().queued, 0u);
}

TEST_F(Queue, TimersRepeatWithoutPilingUpAndDieWithTheirWindow)
{
    HWND hwnd = Popup(0, 0, 1, 1);
    EXPECT_EQ(SetTimer(hwnd, 1, 20, nullptr), 1u);
    int ticks = 0;
    MSG msg{};
    auto start = std::chrono::steady_clock::now();
    // Three ticks need about 60 ms. The time limit is looked at only between messages.
    while (ticks < 3 && std::chrono::steady_clock::now() - start < std::chrono::seconds(3))
    {
        ASSERT_TRUE(GetMessageW(&msg, nullptr, 0, 0));
        if (msg.message == WM_TIMER)
        {
            EXPECT_EQ(msg.hwnd, hwnd);
            EXPECT_EQ(msg.wParam, 1u);
            ++ticks;
        }
    }
    EXPECT_EQ(ticks, 3);

    // Nothing is processed during Sleep, and many missed intervals make one WM_TIMER.
    Sleep(150);
    int pending = 0;
    while (PeekMessageW(&msg, nullptr, WM_TIMER, WM_TIMER, PM_REMOVE))
        ++pending;
    EXPECT_EQ(pending, 1);

    // Replacing the timer resets it.
    EXPECT_EQ(SetTimer(hwnd, 1, 5000, nullptr), 1u);
    // At the old interval of 20 ms this sleep would have made a tick due; at 5000 ms it must not.
    Sleep(50);
    EXPECT_FALSE(PeekMessageW(&msg, nullptr, WM_TIMER, WM_TIMER, PM_REMOVE));

    EXPECT_TRUE(KillTimer(hwnd, 1));
    EXPECT_FALSE(KillTimer(hwnd, 1));
    // This timer is not killed: destroying the window has to remove it, which the count of 0
    // confirms.
    SetTimer(hwnd, 2, 10, nullptr);
    DestroyWindow(hwnd);
    EXPECT_EQ(posixtest::GetUserCounts().timers, 0u);
}

// A timer callback is a plain function pointer and cannot carry captured state, so the count is
// global and the test resets it first.
int g_callbackTicks = 0;
void CALLBACK OnTick(HWND, UINT msg, UINT_PTR, DWORD)
{
    EXPECT_EQ(msg, WM_TIMER);
    ++g_callbackTicks;
}

TEST_F(Queue, ThreadTimersGetFreshIdsAndCallTheirCallback)
{
    g_callbackTicks = 0;
    // Without a window, id 0 names no timer, so each call makes a new one with its own id. Passing
    // back an id already handed out replaces that timer and keeps the id, as the third call shows.
    UINT_PTR first = SetTimer(nullptr, 0, 10, OnTick);
    UINT_PTR second = SetTimer(nullptr, 0, 10, OnTick);
    EXPECT_NE(first, 0u);
    EXPECT_NE(second, 0u);
    EXPECT_NE(first, second);
    EXPECT_EQ(SetTimer(nullptr, first, 10, OnTick), first);
    MSG msg{};
    while (g_callbackTicks == 0 && GetMessageW(&msg, nullptr, 0, 0))
    {
        EXPECT_EQ(msg.message, WM_TIMER);
        // Dispatching is what runs OnTick; retrieving the message alone leaves the count at 0.
        DispatchMessageW(&msg);
    }
    EXPECT_EQ(g_callbackTicks, 1);
    KillTimer(nullptr, first);
    KillTimer(nullptr, second);
    // A forged WM_TIMER naming no live timer calls nothing.
    MSG forged{nullptr, WM_TIMER, first, reinterpret_cast<LPARAM>(&OnTick), 0, {}};
    // The address in lParam is that of a real callback, so only comparing it with the live timers
    // keeps OnTick from running.
    DispatchMessageW(&forged);
    EXPECT_EQ(g_callbackTicks, 1);
}

TEST_F(Queue, TranslateMessageMakesCharactersForCharacterKeys)
{
    HWND hwnd = Popup(0, 0, 1, 1);
    struct Case
    {
        UINT message;
        UINT key;
        BOOL translated;
        UINT produced; // 0: nothing queued
        WPARAM ch;
    };
    // TRUE does not mean that a character was made: the F1 press and the key release return it and
    // queue nothing. The key is 'A' but the character is u'a'.
    const Case cases[] = {
        {WM_KEYDOWN, 'A', TRUE, WM_CHAR, u'a'},
        {WM_KEYDOWN, '7', TRUE, WM_CHAR, u'7'},
        {WM_KEYDOWN, VK_RETURN, TRUE, WM_CHAR, u'\r'},
        {WM_SYSKEYDOWN, 'X', TRUE, WM_SYSCHAR, u'x'},
        {WM_KEYDOWN, VK_F1, TRUE, 0, 0},
        {WM_KEYUP, 'A', TRUE, 0, 0},
        {WM_MOUSEMOVE, 0, FALSE, 0, 0},
    };
    for (const Case& c : cases)
    {
        // Serves as a marker. A character must come out ahead of it although the marker was queued
        // first, and where none is made the marker is the first message found.
        PostMessageW(hwnd, WM_USER, 0, 0);
        MSG in{hwnd, c.message, c.key, 1, 0, {}};
        EXPECT_EQ(TranslateMessage(&in), c.translated) << c.message << " " << c.key;
        MSG out{};
        ASSERT_TRUE(PeekMessageW(&out, nullptr, 0, 0, PM_REMOVE));
        if (c.produced != 0)
        {
            EXPECT_EQ(out.message, c.produced);
            EXPECT_EQ(out.wParam, c.ch);
            ASSERT_TRUE(PeekMessageW(&out, nullptr, 0, 0, PM_REMOVE));
        }
        EXPECT_EQ(out.message, WM_USER);
    }
}

TEST_F(Queue, UpdateWindowPaintsAtOnceOnlyWhenThereIsSomethingToPaint)
{
    HWND hwnd = Popup(0, 0, 40, 30, WS_POPUP | WS_VISIBLE);
    Log().clear();
    EXPECT_TRUE(UpdateWindow(hwnd));
    EXPECT_EQ(MessagesOf(hwnd, {WM_PAINT}).size(), 1u); // the show left it invalid
    EXPECT_TRUE(UpdateWindow(hwnd));
    EXPECT_EQ(MessagesOf(hwnd, {WM_PAINT}).size(), 1u); // DefWindowProc validated it

    RECT part{5, 6, 10, 12};
    InvalidateRect(hwnd, &part, TRUE);
    PAINTSTRUCT ps{};
    // Reports the invalid part and validates it, which is why GetUpdateRect finds nothing
    // afterwards.
    BeginPaint(hwnd, &ps);
    EXPECT_TRUE(EqualRect(&ps.rcPaint, &part));
    EXPECT_TRUE(ps.fErase); // nothing could erase without a DC, or the class has no brush
    EndPaint(hwnd, &ps);
    RECT none{};
    EXPECT_FALSE(GetUpdateRect(hwnd, &none, FALSE));

    // A hidden window is not painted even when invalidated, neither by UpdateWindow nor through
    // the queue.
    ShowWindow(hwnd, SW_HIDE);
    InvalidateRect(hwnd, nullptr, TRUE);
    Log().clear();
    UpdateWindow(hwnd);
    MSG msg{};
    EXPECT_FALSE(PeekMessageW(&msg, nullptr, WM_PAINT, WM_PAINT, PM_REMOVE));
    EXPECT_TRUE(MessagesOf(hwnd, {WM_PAINT}).empty());
}

} // namespace
