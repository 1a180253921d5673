// Window classes and windows: creation and destruction order, activation, hooks, geometry,
// stacking and hiding.
#include "user_fixture.h"

#include "common/hwnd_id.h"
#include "display/display.h"

#include <algorithm>
#include <array>

#include <unistd.h>

using namespace usertest;

namespace
{

class Windows : public UserTest
{
};

TEST_F(Windows, ClassNamesAreCaseInsensitiveAndUnique)
{
    // The name differs from kClass at most in case, so registering it again must collide with the
    // class the fixture has already registered. The all-capitals lookup below finds that same
    // class, which shows that case is ignored both when registering and when looking up.
    WNDCLASSW wc{};
    wc.lpfnWndProc = RecordingProc;
    wc.lpszClassName = u"usertestclass";
    SetLastError(0);
    EXPECT_EQ(RegisterClassW(&wc), 0);
    EXPECT_EQ(GetLastError(), ERROR_CLASS_ALREADY_EXISTS);

    WNDCLASSW info{};
    // The nonzero result of GetClassInfoW is used as the class atom, which is why it is narrowed
    // to ATOM and can then stand in for the name, both in the next lookup and in CreateWindowExW.
    ATOM atom = static_cast<ATOM>(GetClassInfoW(nullptr, u"USERTESTCLASS", &info));
    ASSERT_NE(atom, 0);
    EXPECT_EQ(info.lpfnWndProc, &RecordingProc);
    EXPECT_TRUE(GetClassInfoW(nullptr, MAKEINTATOM(atom), &info));

    HWND hwnd = CreateWindowExW(0, MAKEINTATOM(atom), u"", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr,
                                nullptr, nullptr);
    ASSERT_NE(hwnd, nullptr);
    WCHAR name[64]{};
    // The result counts characters without the terminating null: "usertest" is 8 and "class" is 5,
    // so 13.
    EXPECT_EQ(GetClassNameW(hwnd, name, 64), 13);
    EXPECT_EQ(std::u16string(name), kClass);

    // A class cannot be unregistered while a window of it exists, so the same call fails before
    // DestroyWindow and succeeds after it. Once the class is gone, unregistering again and
    // creating a window each fail with an error of their own.
    SetLastError(0);
    EXPECT_FALSE(UnregisterClassW(kClass, nullptr));
    EXPECT_EQ(GetLastError(), ERROR_CLASS_HAS_WINDOWS);
    DestroyWindow(hwnd);
    EXPECT_TRUE(UnregisterClassW(kClass, nullptr));
    EXPECT_FALSE(UnregisterClassW(kClass, nullptr));
    EXPECT_EQ(GetLastError(), ERROR_CLASS_DOES_NOT_EXIST);
    SetLastError(0);
    EXPECT_EQ(Popup(0, 0, 1, 1), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_CANNOT_FIND_WND_CLASS);
}

TEST_F(Windows, VisiblePopupIsShownActivatedAndFocusedInsideCreation)
{
    HWND hwnd = Popup(100, 100, 200, 150, WS_POPUP | WS_VISIBLE);
    ASSERT_NE(hwnd, nullptr);
    // The log is narrowed to these messages and keeps their order, so the comparison checks the
    // sequence in which creation, showing, activation and focus happen. All of it must be over
    // when CreateWindowExW returns, as no message has been fetched from the queue yet.
    std::vector<UINT> order =
        MessagesOf(hwnd, {WM_NCCREATE, WM_NCCALCSIZE, WM_CREATE, WM_SIZE, WM_MOVE, WM_SHOWWINDOW,
                          WM_WINDOWPOSCHANGING, WM_ACTIVATEAPP, WM_NCACTIVATE, WM_ACTIVATE,
                          WM_SETFOCUS, WM_NCPAINT, WM_ERASEBKGND, WM_WINDOWPOSCHANGED});
    std::erase(order, WM_ERASEBKGND); // only sent when GDI gives a window DC
    const std::vector<UINT> expected = {
        WM_NCCREATE,   WM_NCCALCSIZE,        WM_CREATE,          WM_SIZE,       WM_MOVE,
        WM_SHOWWINDOW, WM_WINDOWPOSCHANGING, WM_ACTIVATEAPP,     WM_NCACTIVATE, WM_ACTIVATE,
        WM_SETFOCUS,   WM_NCPAINT,           WM_WINDOWPOSCHANGED};
    EXPECT_EQ(order, expected);
    EXPECT_EQ(GetActiveWindow(), hwnd);
    EXPECT_EQ(GetForegroundWindow(), hwnd);
    EXPECT_EQ(GetFocus(), hwnd);
    EXPECT_TRUE(IsWindowVisible(hwnd));
    EXPECT_EQ(GetWindowLongPtrW(hwnd, GWL_STYLE) & WS_VISIBLE, WS_VISIBLE);

    auto shown = posixtest::GetDisplayedWindow(hwnd);
    EXPECT_TRUE(shown.shown);
    // Right and bottom are exclusive: 100 + 200 = 300 and 100 + 150 = 250. The one-element array
    // only gives the temporary RECT an address, which stays valid until the whole expression has
    // been evaluated.
    EXPECT_TRUE(EqualRect(&shown.rect, std::array<RECT, 1>{RECT{100, 100, 300, 250}}.data()));

    // Painting is not part of creation. The window is only marked as needing it, and WM_PAINT
    // comes out first when the queue is emptied.
    std::vector<MSG> first = Drain();
    ASSERT_FALSE(first.empty());
    EXPECT_EQ(first.front().message, WM_PAINT);
}

TEST_F(Windows, ShowingWithoutActivationLeavesTheWindowInactive)
{
    HWND hwnd = Popup(0, 0, 50, 50);
    // ShowWindow returns whether the window was visible before the call, not whether it succeeded,
    // so FALSE is the right answer for a window that was hidden.
    EXPECT_FALSE(ShowWindow(hwnd, SW_SHOWNOACTIVATE));
    EXPECT_TRUE(IsWindowVisible(hwnd));
    EXPECT_EQ(GetActiveWindow(), nullptr);
    HWND other = Popup(0, 0, 50, 50);
    // The second way to show a window without activating it. The zero position and size are
    // ignored because of SWP_NOMOVE and SWP_NOSIZE.
    EXPECT_TRUE(SetWindowPos(other, nullptr, 0, 0, 0, 0,
                             SWP_SHOWWINDOW | SWP_NOACTIVATE | SWP_NOMOVE | SWP_NOSIZE));
    EXPECT_EQ(GetActiveWindow(), nullptr);
    EXPECT_EQ(GetFocus(), nullptr);
}

TEST_F(Windows, CreationRefusedByTheWindowProcedureLeavesNothing)
{
    // One way for a window procedure to refuse creation: the message, the answer that means no,
    // and whether WM_DESTROY follows. A window refused at WM_CREATE is torn down with WM_DESTROY
    // and WM_NCDESTROY; one refused at WM_NCCREATE gets WM_NCDESTROY alone.
    struct Case
    {
        UINT refuse;
        LRESULT answer;
        bool getsDestroy;
    };
    for (Case c : {Case{WM_CREATE, -1, true}, Case{WM_NCCREATE, FALSE, false}})
    {
        Log().clear();
        // The case is captured by value, so the stored handler does not depend on the loop
        // variable. An empty optional leaves the message to its usual handling, so creation runs
        // normally up to the refused message.
        Handler() = [c](HWND, UINT msg, WPARAM, LPARAM) -> std::optional<LRESULT>
        {
            if (msg == c.refuse)
                return c.answer;
            return std::nullopt;
        };
        EXPECT_EQ(Popup(0, 0, 10, 10, WS_POPUP | WS_VISIBLE), nullptr);
        EXPECT_EQ(posixtest::GetUserCounts().windows, 0u);
        ASSERT_FALSE(Log().empty());
        // Popup returned null, so the handle of the short-lived window can only be had from the
        // first message logged for it.
        HWND made = Log().front().hwnd;
        EXPECT_FALSE(IsWindow(made));
        auto msgs = MessagesOf(made);
        EXPECT_EQ(std::count(msgs.begin(), msgs.end(), WM_DESTROY), c.getsDestroy ? 1 : 0);
        EXPECT_EQ(msgs.back(), WM_NCDESTROY);
        EXPECT_EQ(std::count(msgs.begin(), msgs.end(), WM_SHOWWINDOW), 0);
        EXPECT_EQ(GetActiveWindow(), nullptr);
    }
}

TEST_F(Windows, DestroySendsDestroyParentFirstAndNcDestroyChildrenFirst)
{
    HWND parent = Popup(0, 0, 100, 100, WS_POPUP | WS_VISIBLE);
    HWND child = CreateWindowExW(0, kClass, u"", WS_CHILD | WS_VISIBLE, 1, 1, 50, 50, parent,
                                 reinterpret_cast<HMENU>(7), nullptr, nullptr);
    HWND grandchild =
        CreateWindowExW(0, kClass, u"", WS_CHILD, 1, 1, 5, 5, child, nullptr, nullptr, nullptr);
    ASSERT_NE(grandchild, nullptr);
    EXPECT_EQ(GetParent(child), parent);
    EXPECT_TRUE(IsChild(parent, grandchild));
    // None of the three windows has a border, so the origins simply add up: 0 for the parent, 1
    // for the child and 1 for the grandchild give 2 on each axis.
    POINT p{0, 0};
    ClientToScreen(grandchild, &p);
    EXPECT_EQ(p.x, 2);
    EXPECT_EQ(p.y, 2);
    // The timers and the posted message are never served. They are there so that the zero counts
    // after the destruction prove that they were discarded along with their windows.
    SetTimer(parent, 1, 1000, nullptr);
    SetTimer(child, 2, 1000, nullptr);
    PostMessageW(child, WM_USER, 0, 0);
    Log().clear();

    EXPECT_TRUE(DestroyWindow(parent));
    // Only the two destruction messages are kept, each with its window, since what matters is the
    // order across the tree: WM_DESTROY goes down from the parent, then WM_NCDESTROY comes back up
    // from the grandchild.
    std::vector<std::pair<HWND, UINT>> seen;
    for (const Received& r : Log())
    {
        if (r.msg == WM_DESTROY || r.msg == WM_NCDESTROY)
            seen.emplace_back(r.hwnd, r.msg);
    }
    const std::vector<std::pair<HWND, UINT>> expected = {
        {parent, WM_DESTROY},       {child, WM_DESTROY},   {grandchild, WM_DESTROY},
        {grandchild, WM_NCDESTROY}, {child, WM_NCDESTROY}, {parent, WM_NCDESTROY}};
    EXPECT_EQ(seen, expected);
    for (HWND h : {parent, child, grandchild})
        EXPECT_FALSE(IsWindow(h));
    auto counts = posixtest::GetUserCounts();
    EXPECT_EQ(counts.windows, 0u);
    EXPECT_EQ(counts.timers, 0u);
    EXPECT_EQ(counts.queued, 0u);
    EXPECT_EQ(GetActiveWindow(), nullptr);
    EXPECT_EQ(GetFocus(), nullptr);
    EXPECT_FALSE(posixtest::GetDisplayedWindow(parent).shown);

    // Stale handles fail as Win32 fails them, and serials are not reused.
    SetLastError(0);
    RECT r{};
    EXPECT_FALSE(GetWindowRect(parent, &r));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_WINDOW_HANDLE);
    HWND next = Popup(0, 0, 1, 1);
    EXPECT_NE(next, parent);
    EXPECT_NE(next, child);
    EXPECT_NE(next, grandchild);
}

TEST_F(Windows, DefaultCloseDestroys)
{
    HWND hwnd = Popup(0, 0, 10, 10);
    // Nothing in the test handles WM_CLOSE, so it reaches the default procedure, which destroys
    // the window before SendMessageW returns.
    SendMessageW(hwnd, WM_CLOSE, 0, 0);
    EXPECT_FALSE(IsWindow(hwnd));
}

TEST_F(Windows, ForeignAndBogusHandlesFail)
{
    // A handle combines a process id with a serial. The first one names a different process, the
    // second this process with a serial far above those the test's windows get, so neither stands
    // for a window here.
    HWND foreign = posix::MakeHwnd(getpid() + 1, 5);
    HWND bogus = posix::MakeHwnd(getpid(), 0x7FFFFFF0);
    for (HWND h : {foreign, bogus})
    {
        EXPECT_FALSE(IsWindow(h));
        SetLastError(0);
        EXPECT_FALSE(PostMessageW(h, WM_USER, 0, 0));
        EXPECT_EQ(GetLastError(), ERROR_INVALID_WINDOW_HANDLE);
        SetLastError(0);
        // Zero is also a valid answer to a message, so only the last error, cleared beforehand,
        // tells failure apart.
        EXPECT_EQ(SendMessageW(h, WM_USER, 0, 0), 0);
        EXPECT_EQ(GetLastError(), ERROR_INVALID_WINDOW_HANDLE);
        EXPECT_FALSE(DestroyWindow(h));
        EXPECT_FALSE(ShowWindow(h, SW_SHOW));
    }
    // Destroying is the exception for a handle of another process: it reports denied access, where
    // posting and sending report an invalid handle.
    SetLastError(0);
    EXPECT_FALSE(DestroyWindow(foreign));
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
    EXPECT_TRUE(IsWindow(GetDesktopWindow()));
}

namespace hooks
{

std::vector<std::pair<int, HWND>>& Calls()
{
    static std::vector<std::pair<int, HWND>> calls;
    return calls;
}
// Hook and window procedures are plain functions that cannot capture anything, so what they share
// with the test lives at namespace scope. It outlasts a test, which is why the test resets it
// before installing the hook.
HHOOK g_hook = nullptr;
bool g_veto = false;
WNDPROC g_previous = nullptr;
std::vector<UINT> g_subclassed;

// Notes the message and passes it on to the procedure it replaced. Without that call the class
// procedure would neither log nor answer WM_NCCREATE.
LRESULT CALLBACK Subclass(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    g_subclassed.push_back(msg);
    return CallWindowProcW(g_previous, hwnd, msg, wParam, lParam);
}

// For the creation and destruction codes wParam is the window handle. At creation lParam leads to
// the creation parameters, and a nonzero result cancels the window, so the veto returns before
// subclassing and without calling the next hook.
LRESULT CALLBACK Cbt(int code, WPARAM wParam, LPARAM lParam)
{
    auto hwnd = reinterpret_cast<HWND>(wParam);
    Calls().emplace_back(code, hwnd);
    if (code == HCBT_CREATEWND)
    {
        auto* cbt = reinterpret_cast<CBT_CREATEWNDW*>(lParam);
        EXPECT_EQ(std::u16string(cbt->lpcs->lpszName), u"hooked");
        EXPECT_TRUE(MessagesOf(hwnd).empty()); // before WM_NCCREATE
        if (g_veto)
            return 1;
        // The window already exists but has had no message, so replacing its procedure here lets
        // Subclass see even WM_NCCREATE. The call returns the former procedure, which Subclass
        // needs from the first message on.
        g_previous = reinterpret_cast<WNDPROC>(
            SetWindowLongPtrW(hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&Subclass)));
    }
    return CallNextHookEx(g_hook, code, wParam, lParam);
}

} // namespace hooks

TEST_F(Windows, CbtHookSeesCreationFirstAndCanSubclassOrVeto)
{
    hooks::Calls().clear();
    hooks::g_subclassed.clear();
    hooks::g_veto = false;
    hooks::g_hook = SetWindowsHookExW(WH_CBT, hooks::Cbt, nullptr, GetCurrentThreadId());
    ASSERT_NE(hooks::g_hook, nullptr);
    HWND hwnd = CreateWindowExW(0, kClass, u"hooked", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr,
                                nullptr, nullptr);
    ASSERT_NE(hwnd, nullptr);
    ASSERT_FALSE(hooks::g_subclassed.empty());
    EXPECT_EQ(hooks::g_subclassed.front(), WM_NCCREATE);
    EXPECT_EQ(MessagesOf(hwnd).front(), WM_NCCREATE); // and the class procedure still runs
    WCHAR text[16]{};
    EXPECT_EQ(GetWindowTextW(hwnd, text, 16), 6);
    DestroyWindow(hwnd);
    // The window is never shown or activated, so the hook gets only these two codes.
    const std::vector<std::pair<int, HWND>> expected = {{HCBT_CREATEWND, hwnd},
                                                        {HCBT_DESTROYWND, hwnd}};
    EXPECT_EQ(hooks::Calls(), expected);

    // The hook is still installed, so this creation reaches Cbt again and is now cancelled there.
    hooks::g_veto = true;
    EXPECT_EQ(CreateWindowExW(0, kClass, u"hooked", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr,
                              nullptr, nullptr),
              nullptr);
    EXPECT_EQ(posixtest::GetUserCounts().windows, 0u);
    EXPECT_TRUE(UnhookWindowsHookEx(hooks::g_hook));
    EXPECT_FALSE(UnhookWindowsHookEx(hooks::g_hook));
    // A keyboard hook with neither a module nor a thread is refused.
    EXPECT_EQ(SetWindowsHookExW(WH_KEYBOARD, hooks::Cbt, nullptr, 0), nullptr);
}

TEST_F(Windows, TopMostStaysInFrontWithoutMovingOrActivating)
{
    HWND splash = Popup(10, 20, 30, 40, WS_POPUP | WS_VISIBLE);
    EXPECT_EQ(GetActiveWindow(), splash);
    HWND later = Popup(0, 0, 50, 50, WS_POPUP);
    ShowWindow(later, SW_SHOWNOACTIVATE);
    // Done twice to show that making a top-most window top-most again succeeds and changes
    // nothing. The rectangle below must still be the one from creation: 10 + 30 = 40 and 20 + 40 =
    // 60.
    for (int i = 0; i < 2; ++i)
        EXPECT_TRUE(SetWindowPos(splash, HWND_TOPMOST, 0, 0, 0, 0,
                                 SWP_NOSIZE | SWP_NOMOVE | SWP_NOACTIVATE));
    EXPECT_TRUE(GetWindowLongPtrW(splash, GWL_EXSTYLE) & WS_EX_TOPMOST);
    RECT r{};
    GetWindowRect(splash, &r);
    EXPECT_EQ(r.left, 10);
    EXPECT_EQ(r.top, 20);
    EXPECT_EQ(r.right, 40);
    EXPECT_EQ(r.bottom, 60);
    EXPECT_EQ(GetActiveWindow(), splash);
    SetActiveWindow(later); // activation raises, but not above a top-most window
    auto top = posixtest::GetDisplayedWindow(splash);
    EXPECT_TRUE(top.topMost);
    // Stack index 0 is the front, so the activated window gets only as far as index 1, and its
    // neighbour towards the front is the top-most one.
    EXPECT_EQ(top.stackIndex, 0);
    EXPECT_EQ(posixtest::GetDisplayedWindow(later).stackIndex, 1);
    EXPECT_EQ(GetWindow(later, GW_HWNDPREV), splash);

    EXPECT_TRUE(
        SetWindowPos(splash, HWND_NOTOPMOST, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOMOVE | SWP_NOACTIVATE));
    EXPECT_FALSE(GetWindowLongPtrW(splash, GWL_EXSTYLE) & WS_EX_TOPMOST);
    EXPECT_FALSE(posixtest::GetDisplayedWindow(splash).topMost);
}

TEST_F(Windows, HidingDeactivatesRemovesFocusAndUncoversWhatWasBelow)
{
    HWND below = Popup(0, 0, 300, 300, WS_POPUP | WS_VISIBLE);
    HWND splash = Popup(100, 100, 200, 150, WS_POPUP | WS_VISIBLE);
    // Painting both windows first empties their update regions. Otherwise the update rectangle
    // checked later could include area left over from creation.
    Drain(); // both painted
    auto& screen = posix::display::Current().Screen();
    // The white goes straight into the screen's pixels. After hiding, (200, 175), the centre of
    // the hidden window, must be black again, while (50, 50), which only the lower window covers,
    // must stay white.
    std::ranges::fill(screen.bits.Writable(), 0xFF); // "painted" white
    ASSERT_EQ(GetActiveWindow(), splash);

    Log().clear();
    EXPECT_TRUE(ShowWindow(splash, SW_HIDE));
    EXPECT_FALSE(IsWindowVisible(splash));
    EXPECT_FALSE(posixtest::GetDisplayedWindow(splash).shown);
    EXPECT_EQ(posixtest::GetScreenPixel(200, 175), RGB(0, 0, 0));
    EXPECT_EQ(posixtest::GetScreenPixel(50, 50), RGB(255, 255, 255));
    EXPECT_EQ(GetActiveWindow(), below); // the next window takes over, as on Windows
    EXPECT_FALSE(ShowWindow(splash, SW_HIDE));

    // Only the uncovered part needs painting: 100 to 100 + 200 across and 100 to 100 + 150 down.
    // Client and screen coordinates agree because the lower window sits at the origin and has no
    // border.
    RECT update{};
    EXPECT_TRUE(GetUpdateRect(below, &update, FALSE));
    EXPECT_EQ(update.left, 100);
    EXPECT_EQ(update.top, 100);
    EXPECT_EQ(update.right, 300);
    EXPECT_EQ(update.bottom, 250);

    ShowWindow(below, SW_HIDE);
    EXPECT_EQ(GetActiveWindow(), nullptr);
    EXPECT_EQ(GetForegroundWindow(), nullptr);
    EXPECT_EQ(GetFocus(), nullptr);
    // The log was cleared before the first hide. Activation passing between two windows of the
    // same program sends no WM_ACTIVATEAPP, so the single one comes from the last hide, when no
    // window is left to activate.
    auto msgs = MessagesOf(below, {WM_ACTIVATEAPP, WM_KILLFOCUS});
    EXPECT_EQ(std::count(msgs.begin(), msgs.end(), WM_ACTIVATEAPP), 1);
}

TEST_F(Windows, CentredOnTheWorkArea)
{
    RECT work{};
    ASSERT_TRUE(SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0));
    EXPECT_EQ(work.right, 1024);
    EXPECT_EQ(work.bottom, 768);
    HWND hwnd = Popup(0, 0, 200, 150, WS_POPUP | WS_VISIBLE);

    // With the work area starting at 0, this gives (1024 - 200) / 2 = 412 and (768 - 150) / 2 =
    // 309. Adding the window's size gives the expected right edge 612 and bottom edge 459.
    int x = work.left + (work.right - work.left - 200) / 2;
    int y = work.top + (work.bottom - work.top - 150) / 2;
    EXPECT_TRUE(
        SetWindowPos(hwnd, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE));
    RECT r{};
    GetWindowRect(hwnd, &r);
    EXPECT_EQ(r.left, 412);
    EXPECT_EQ(r.top, 309);
    EXPECT_EQ(r.right, 612);
    EXPECT_EQ(r.bottom, 459);
    RECT shown = posixtest::GetDisplayedWindow(hwnd).rect;
    EXPECT_TRUE(EqualRect(&shown, &r));
    auto moves = MessagesOf(hwnd, {WM_MOVE});
    EXPECT_EQ(moves.size(), 2u); // creation and the move
}

TEST_F(Windows, FramedWindowsHaveANonClientArea)
{
    constexpr DWORD style = WS_OVERLAPPEDWINDOW;
    HWND hwnd = CreateWindowExW(0, kClass, u"Frame", style, 10, 10, 300, 200, nullptr, nullptr,
                                nullptr, nullptr);
    // A client rectangle starts at 0, 0, so its right and bottom are the client size. Adding the
    // frame back for the same style must give exactly the outer 300 by 200, which ties the two
    // calculations together.
    RECT client{};
    GetClientRect(hwnd, &client);
    EXPECT_LT(client.right, 300);
    EXPECT_LT(client.bottom, 200);
    RECT back = client;
    AdjustWindowRectEx(&back, style, FALSE, 0);
    EXPECT_EQ(back.right - back.left, 300);
    EXPECT_EQ(back.bottom - back.top, 200);
}

TEST_F(Windows, DataTextAndLookup)
{
    // Minimized and visible are separate states: without WS_VISIBLE the window is iconic yet
    // hidden. FindWindowW still finds it, and a null class or title matches anything.
    HWND hidden = CreateWindowExW(0, kClass, u"Main", WS_OVERLAPPEDWINDOW | WS_MINIMIZE,
                                  CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT,
                                  nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(hidden, nullptr);
    EXPECT_TRUE(IsIconic(hidden));
    EXPECT_FALSE(IsWindowVisible(hidden));
    EXPECT_EQ(FindWindowW(u"usertestCLASS", nullptr), hidden);
    EXPECT_EQ(FindWindowW(nullptr, u"Main"), hidden);
    EXPECT_EQ(FindWindowW(kClass, u"Other"), nullptr);

    // The setter returns the previous value, which is 0 for a new window.
    EXPECT_EQ(SetWindowLongPtrW(hidden, GWLP_USERDATA, 42), 0);
    EXPECT_EQ(GetWindowLongPtrW(hidden, GWLP_USERDATA), 42);
    EXPECT_TRUE(SetWindowTextW(hidden, u"Renamed"));
    // Room for four characters means three and the terminating null, so "Renamed" is cut to "Ren"
    // and the result is 3.
    WCHAR buf[4]{};
    EXPECT_EQ(GetWindowTextW(hidden, buf, 4), 3);
    EXPECT_EQ(std::u16string(buf), u"Ren");
    DWORD pid = 0;
    EXPECT_EQ(GetWindowThreadProcessId(hidden, &pid), GetCurrentThreadId());
    EXPECT_EQ(pid, GetCurrentProcessId());
    SetLastError(0);
    EXPECT_EQ(GetWindowLongPtrW(hidden, 1000), 0);
    EXPECT_EQ(GetLastError(), 1413u); // ERROR_INVALID_INDEX
}

} // namespace

namespace
{

class Erasing : public UserTest
{
};

TEST_F(Erasing, DefaultErasingFillsWithTheClassBrush)
{
    // A class brush and the colour the middle of the window must have after painting.
    struct Case
    {
        const WCHAR* name;
        HBRUSH brush;
        COLORREF expected;
    };
    HBRUSH magenta = CreateSolidBrush(RGB(255, 0, 255));
    // A system colour is passed as its index plus one in place of a brush handle, so that index 0
    // is not taken for no brush. With a null brush nothing is filled and the screen stays black.
    const Case cases[] = {
        {u"SysColourClass", reinterpret_cast<HBRUSH>(static_cast<ULONG_PTR>(COLOR_WINDOW + 1)),
         GetSysColor(COLOR_WINDOW)},
        {u"SolidClass", magenta, RGB(255, 0, 255)},
        {u"NoBrushClass", nullptr, RGB(0, 0, 0)},
    };
    for (const Case& c : cases)
    {
        WNDCLASSW wc{};
        // The class uses the default procedure directly, so erasing and painting are entirely its
        // work.
        wc.lpfnWndProc = DefWindowProcW;
        wc.lpszClassName = c.name;
        wc.hbrBackground = c.brush;
        ASSERT_NE(RegisterClassW(&wc), 0);
        HWND hwnd = CreateWindowExW(0, c.name, u"", WS_POPUP | WS_VISIBLE, 100, 100, 200, 150,
                                    nullptr, nullptr, nullptr, nullptr);
        // The background is checked only after the queue has been emptied, so that any pending
        // WM_PAINT has been handled. The sample point is the centre, 100 + 200 / 2 and 100 + 150 /
        // 2, and (99, 99) lies just outside the top left corner.
        Drain();
        EXPECT_EQ(posixtest::GetScreenPixel(200, 175), c.expected);
        EXPECT_EQ(posixtest::GetScreenPixel(99, 99), RGB(0, 0, 0));
        DestroyWindow(hwnd);
        EXPECT_EQ(posixtest::GetScreenPixel(200, 175), RGB(0, 0, 0)); // gone from the screen
    }
    DeleteObject(magenta);
}

TEST_F(Erasing, EnumerationAndStackingFollowCreationAndActivation)
{
    HWND first = Popup(0, 0, 1, 1), second = Popup(0, 0, 1, 1);
    // The callback has to convert to a plain function pointer, so it captures nothing and gets the
    // list through the LPARAM. Neither window was ever shown, yet both are enumerated.
    std::vector<HWND> seen;
    EnumWindows(
        [](HWND h, LPARAM lp) -> BOOL
        {
            reinterpret_cast<std::vector<HWND>*>(lp)->push_back(h);
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&seen));
    const std::vector<HWND> expected = {second, first}; // newest in front
    EXPECT_EQ(seen, expected);
    EXPECT_EQ(GetTopWindow(nullptr), second);
    EXPECT_EQ(GetWindow(second, GW_HWNDNEXT), first);
    // HWND_TOP changes the stacking order alone here, as the flags rule out moving, sizing and
    // activating.
    SetWindowPos(first, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    EXPECT_EQ(GetTopWindow(nullptr), first);
    // A callback that returns FALSE stops the enumeration, and EnumWindows then returns FALSE as
    // well.
    EXPECT_FALSE(EnumWindows([](HWND, LPARAM) -> BOOL { return FALSE; }, 0));
}

} // namespace
