// The active window, the keyboard focus and enabling. One process is one
// application; its active window is also the foreground window.
#include "internal.h"

#include "display/display.h"

namespace posix::user
{

namespace
{

// Moves activation and focus between windows by sending the Win32 messages and updating the shared
// active and focus handles. The two sides call each other: focusing a window first activates its
// top-level window, and the default WM_ACTIVATE handling focuses the activated one. Handlers run
// in between and may destroy windows or change the state, so handles are looked up again after
// messages.
void SendActivateApp(bool active)
{
    // The list is copied because a handler may create or destroy top-level windows during the
    // loop.
    std::vector<HWND> windows = GetState().topLevel;
    for (HWND h : windows)
        CallProc(h, WM_ACTIVATEAPP, active ? TRUE : FALSE,
                 static_cast<LPARAM>(GetCurrentThreadId()));
}

bool InTree(HWND root, HWND hwnd)
{
    return hwnd != nullptr && (hwnd == root || IsChild(root, hwnd));
}

} // namespace

bool ActivateWindow(HWND hwnd)
{
    State& s = GetState();
    HWND old = s.active;
    if (old == hwnd)
    {
        if (hwnd != nullptr)
            RaiseTopLevel(hwnd);
        return true;
    }
    if (old != nullptr && Find(old) != nullptr)
    {
        CallProc(old, WM_NCACTIVATE, FALSE, 0);
        CallProc(old, WM_ACTIVATE, MAKEWPARAM(WA_INACTIVE, IsIconic(old) ? 1 : 0),
                 reinterpret_cast<LPARAM>(hwnd));
    }
    // The old window was told while it was still active; from here on handlers see the new one.
    // This also ends the recursion, as SetFocusTo finds the right top-level window active.
    s.active = hwnd;
    if (hwnd == nullptr)
    {
        if (old != nullptr)
            SendActivateApp(false);
        if (s.focus != nullptr)
            SetFocusTo(nullptr);
        return true;
    }
    if (old == nullptr)
        SendActivateApp(true);
    // The deactivation and WM_ACTIVATEAPP handlers may have destroyed the window being activated.
    if (Find(hwnd) == nullptr)
        return false;
    RaiseTopLevel(hwnd);
    display::Current().Activate(hwnd);
    CallProc(hwnd, WM_NCACTIVATE, TRUE, 0);
    // DefWindowProc's WM_ACTIVATE gives the window the focus.
    CallProc(hwnd, WM_ACTIVATE, MAKEWPARAM(WA_ACTIVE, IsIconic(hwnd) ? 1 : 0),
             reinterpret_cast<LPARAM>(old));
    // If the window's WM_ACTIVATE handler did not take the focus, it may still lie in another
    // window's tree, so it is dropped.
    if (s.active == hwnd && s.focus != nullptr && !InTree(hwnd, s.focus))
        SetFocusTo(nullptr);
    return true;
}

HWND SetFocusTo(HWND hwnd)
{
    State& s = GetState();
    HWND previous = s.focus;
    if (previous == hwnd)
        return previous;
    if (hwnd != nullptr)
    {
        HWND top = TopLevelOf(hwnd);
        if (s.active != top)
        {
            ActivateWindow(top);
            if (s.focus == hwnd || Find(hwnd) == nullptr)
                return previous;
        }
    }
    // Read again, since activation may have moved the focus. With focus in A and a child of B
    // requested, B usually gets it first, so B is the loser here while A is still returned.
    HWND losing = s.focus;
    if (losing != nullptr && Find(losing) != nullptr)
    {
        // Cleared before the message, so GetFocus returns null inside WM_KILLFOCUS.
        s.focus = nullptr;
        CallProc(losing, WM_KILLFOCUS, reinterpret_cast<WPARAM>(hwnd), 0);
    }
    s.focus = nullptr;
    if (hwnd != nullptr && Find(hwnd) != nullptr)
    {
        s.focus = hwnd;
        CallProc(hwnd, WM_SETFOCUS, reinterpret_cast<WPARAM>(losing), 0);
    }
    return previous;
}

} // namespace posix::user

using namespace posix::user;

HWND WINAPI SetFocus(HWND hWnd)
{
    if (hWnd != nullptr)
    {
        Window* w = FindOrFail(hWnd);
        if (w == nullptr || !w->enabled)
            return nullptr;
    }
    return SetFocusTo(hWnd);
}

HWND WINAPI GetFocus()
{
    return GetState().focus;
}

HWND WINAPI SetActiveWindow(HWND hWnd)
{
    HWND previous = GetState().active;
    if (hWnd != nullptr)
    {
        Window* w = FindOrFail(hWnd);
        if (w == nullptr)
            return nullptr;
        // A child cannot be active itself; its top-level window is activated instead.
        hWnd = TopLevelOf(hWnd);
    }
    ActivateWindow(hWnd);
    return previous;
}

HWND WINAPI GetActiveWindow()
{
    return GetState().active;
}

HWND WINAPI GetForegroundWindow()
{
    return GetState().active;
}

BOOL WINAPI IsWindowEnabled(HWND hWnd)
{
    Window* w = Find(hWnd);
    return w != nullptr && w->enabled ? TRUE : FALSE;
}
