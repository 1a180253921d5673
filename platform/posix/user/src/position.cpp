// Showing, hiding, moving and stacking windows, and telling the display about top-level ones.
#include "internal.h"

#include "display/display.h"

#include <algorithm>

namespace posix::user
{

namespace
{

// Tests only the window's own bits: a child never counts, and a minimized top-level window is off
// the screen even though its WS_VISIBLE stays set.
bool OnScreen(const Window& w)
{
    return w.parent == nullptr && (w.style & WS_VISIBLE) && !(w.style & WS_MINIMIZE);
}

// A handle that no longer resolves counts as not top-most, so the partition leaves it in the
// ordinary band.
bool IsTopMost(HWND h)
{
    Window* w = Find(h);
    return w != nullptr && (w->exStyle & WS_EX_TOPMOST);
}

// Keeps the top-most windows ahead of the others, preserving order within each band.
void NormaliseZ()
{
    auto& z = GetState().topLevel;
    // With T1 and T2 top-most, the list A, T1, B, T2 becomes T1, T2, A, B.
    std::stable_partition(z.begin(), z.end(), IsTopMost);
}

// The front of the list is the top of the stack. Children are ordered among their siblings,
// top-level windows in the shared list. HWND_TOP is the null handle, so a null `after` means the
// front.
void Restack(HWND hwnd, HWND after)
{
    Window* w = Find(hwnd);
    if (w == nullptr)
        return;
    std::vector<HWND>& list =
        w->parent != nullptr ? Find(w->parent)->children : GetState().topLevel;
    // Removing the handle first keeps it in the list once, whichever branch puts it back.
    std::erase(list, hwnd);
    if (after == HWND_TOPMOST)
    {
        w->exStyle |= WS_EX_TOPMOST;
        list.insert(list.begin(), hwnd);
    }
    else if (after == HWND_NOTOPMOST)
    {
        w->exStyle &= ~WS_EX_TOPMOST;
        list.insert(list.begin(), hwnd);
    }
    else if (after == HWND_BOTTOM)
    {
        w->exStyle &= ~WS_EX_TOPMOST;
        list.push_back(hwnd);
    }
    else if (after == HWND_TOP)
    {
        list.insert(list.begin(), hwnd);
    }
    else
    {
        // Goes directly behind `after`: moving C after A turns A, B, C into A, C, B. An `after`
        // that is not in this list puts the window at the front.
        auto it = std::find(list.begin(), list.end(), after);
        list.insert(it == list.end() ? list.begin() : it + 1, hwnd);
    }
    // An ordinary window inserted at the front may now stand before top-most ones; this moves it
    // back to the head of its own band.
    if (w->parent == nullptr)
        NormaliseZ();
}

} // namespace

void RaiseTopLevel(HWND hwnd)
{
    Window* w = Find(hwnd);
    if (w == nullptr || w->parent != nullptr)
        return;
    Restack(hwnd, HWND_TOP);
    SyncDisplay(hwnd);
}

// Brings the display in line with the window's current style and rectangle. Children are ignored,
// because only top-level windows are handed to the display.
void SyncDisplay(HWND hwnd)
{
    Window* w = Find(hwnd);
    if (w == nullptr || w->parent != nullptr)
        return;
    if (OnScreen(*w))
        display::Current().ShowWindow(hwnd, ScreenRect(*w),
                                      display::WindowTraits{w->cls->name, w->style, w->exStyle});
    else
        RemoveFromDisplay(hwnd);
}

void RemoveFromDisplay(HWND hwnd)
{
    display::Current().HideWindow(hwnd);
}

// Queues a repaint, with erase, for the part of each on-screen top-level client area that lies
// under `screen`, which is in screen coordinates. `except` is the window that moved or went away.
void InvalidateUncovered(const RECT& screen, HWND except)
{
    for (HWND h : GetState().topLevel)
    {
        Window* w = Find(h);
        if (h == except || w == nullptr || !OnScreen(*w))
            continue;
        RECT client = ScreenClient(*w);
        RECT overlap{};
        if (!IntersectRect(&overlap, &client, &screen))
            continue;
        // InvalidateRect wants client coordinates: with the client at (100, 50), an overlap of
        // (120, 60, 200, 90) becomes (20, 10, 100, 40).
        OffsetRect(&overlap, -client.left, -client.top);
        InvalidateRect(h, &overlap, TRUE);
    }
}

// Hands activation to the frontmost window that can take it, since topLevel runs front to back.
// With no candidate, ActivateWindow gets null.
void AfterHidden(HWND hwnd)
{
    State& s = GetState();
    if (s.active == hwnd)
    {
        HWND next = nullptr;
        for (HWND h : s.topLevel)
        {
            Window* o = Find(h);
            if (h != hwnd && o != nullptr && !o->destroying && OnScreen(*o) && o->enabled &&
                !(o->exStyle & WS_EX_NOACTIVATE))
            {
                next = h;
                break;
            }
        }
        ActivateWindow(next);
    }
    // Focus is read after the activation above, so it is cleared only if it still lies in the
    // hidden window or one of its descendants.
    if (s.focus != nullptr && (s.focus == hwnd || IsChild(hwnd, s.focus)))
        SetFocusTo(nullptr);
}

// All showing, hiding, moving and restacking ends here. Window procedures run in the middle and
// may destroy the window, so `w` is looked up again after they return; false means the window was
// unknown or vanished on the way.
bool SetPosition(HWND hwnd, HWND after, int x, int y, int cx, int cy, UINT flags)
{
    Window* w = Find(hwnd);
    if (w == nullptr)
        return false;
    WINDOWPOS wp{hwnd, after, x, y, cx, cy, flags};
    // Drops a show of a visible window and a hide of a hidden one, so that further down these
    // flags stand for a real change.
    if (w->style & WS_VISIBLE)
        wp.flags &= ~SWP_SHOWWINDOW;
    else
        wp.flags &= ~SWP_HIDEWINDOW;
    if (!(wp.flags & SWP_NOSENDCHANGING))
    {
        // The procedure may edit `wp` to alter the request, which is why flags, position and size
        // are read from it only afterwards.
        CallProc(hwnd, WM_WINDOWPOSCHANGING, 0, reinterpret_cast<LPARAM>(&wp));
        if ((w = Find(hwnd)) == nullptr)
            return false;
    }
    flags = wp.flags;
    // Taken before anything changes; the display update below compares against these and repaints
    // what the old rectangle covered.
    const bool wasOnScreen = OnScreen(*w);
    const RECT oldScreen = ScreenRect(*w);
    RECT rect = w->rect;
    if (!(flags & SWP_NOMOVE))
    {
        // A move to the current place is turned into SWP_NOMOVE, so it causes no repaint and
        // WM_WINDOWPOSCHANGED reports no move. The size test below does the same with SWP_NOSIZE.
        if (wp.x == rect.left && wp.y == rect.top)
            flags |= SWP_NOMOVE;
        else
            OffsetRect(&rect, wp.x - rect.left, wp.y - rect.top);
    }
    if (!(flags & SWP_NOSIZE))
    {
        // Negative sizes become 0. The right and bottom edges are rebuilt from the left and top
        // that the move may already have shifted.
        int width = std::max(wp.cx, 0), height = std::max(wp.cy, 0);
        if (width == rect.right - rect.left && height == rect.bottom - rect.top)
            flags |= SWP_NOSIZE;
        rect.right = rect.left + width;
        rect.bottom = rect.top + height;
    }
    if (!(flags & SWP_NOMOVE) || !(flags & SWP_NOSIZE) || (flags & SWP_FRAMECHANGED))
    {
        w->rect = rect;
        // WM_NCCALCSIZE receives the whole window rectangle and shrinks it in place to the client
        // area. SWP_FRAMECHANGED forces this even when the rectangle stays the same.
        RECT client = rect;
        CallProc(hwnd, WM_NCCALCSIZE, FALSE, reinterpret_cast<LPARAM>(&client));
        if ((w = Find(hwnd)) == nullptr)
            return false;
        w->client = client;
    }
    if (!(flags & SWP_NOZORDER))
        Restack(hwnd, wp.hwndInsertAfter);
    if (flags & SWP_SHOWWINDOW)
        w->style |= WS_VISIBLE;
    if (flags & SWP_HIDEWINDOW)
    {
        w->style &= ~WS_VISIBLE;
        // A pending repaint is pointless while hidden; showing the window again invalidates all of
        // it unless SWP_NOREDRAW is given.
        w->hasUpdate = false;
    }
    RefreshWindowDcs();

    const bool onScreen = OnScreen(*w);
    if (w->parent == nullptr)
    {
        auto& backend = display::Current();
        if (wasOnScreen && !onScreen)
        {
            backend.HideWindow(hwnd);
            InvalidateUncovered(oldScreen, hwnd);
        }
        else if (onScreen)
        {
            RECT now = ScreenRect(*w);
            if (wasOnScreen && !EqualRect(&now, &oldScreen))
            {
                backend.MoveWindow(hwnd, now);
                InvalidateUncovered(oldScreen, hwnd);
            }
            // Showing and restacking raise it on the display; a plain move keeps its place.
            if (!wasOnScreen || !(flags & SWP_NOZORDER))
                SyncDisplay(hwnd);
        }
    }
    else if (flags & (SWP_SHOWWINDOW | SWP_HIDEWINDOW))
    {
        // The display knows nothing of a child, so showing or hiding one repaints its parent,
        // background included.
        InvalidateRect(w->parent, nullptr, TRUE);
    }

    if ((w = Find(hwnd)) == nullptr)
        return false;
    const bool showing = Showing(hwnd);
    // A child that only moved is not invalidated here, while a top-level window is. Unchanged
    // geometry was flagged as such above and queues nothing.
    if (showing && !(flags & SWP_NOREDRAW) &&
        ((flags & SWP_SHOWWINDOW) || !(flags & SWP_NOSIZE) ||
         (!(flags & SWP_NOMOVE) && w->parent == nullptr)))
        InvalidateAll(hwnd, true);

    if (!(flags & SWP_NOACTIVATE) && w->parent == nullptr && onScreen)
        ActivateWindow(hwnd);
    if (flags & SWP_HIDEWINDOW)
        AfterHidden(hwnd);

    if ((w = Find(hwnd)) == nullptr)
        return false;
    // A window that has just appeared gets its frame and background at once instead of waiting for
    // WM_PAINT to come through the queue.
    if ((flags & SWP_SHOWWINDOW) && Showing(hwnd))
    {
        CallProc(hwnd, WM_NCPAINT, 1, 0);
        if ((w = Find(hwnd)) != nullptr && w->hasUpdate && w->eraseUpdate)
        {
            HDC dc = GetDC(hwnd);
            if (dc != nullptr)
            {
                // A nonzero result means the background is done, so the erase flag is cleared and
                // the coming paint need not repeat it.
                if (CallProc(hwnd, WM_ERASEBKGND, reinterpret_cast<WPARAM>(dc), 0) != 0)
                {
                    if (Window* again = Find(hwnd))
                        again->eraseUpdate = false;
                }
                ReleaseDC(hwnd, dc);
            }
        }
    }
    if ((w = Find(hwnd)) == nullptr)
        return false;
    // Reports the rectangle the window really has now, not the one asked for, with the flags as
    // adjusted above.
    WINDOWPOS done{hwnd,        wp.hwndInsertAfter,           w->rect.left,
                   w->rect.top, w->rect.right - w->rect.left, w->rect.bottom - w->rect.top,
                   flags};
    CallProc(hwnd, WM_WINDOWPOSCHANGED, 0, reinterpret_cast<LPARAM>(&done));
    return true;
}

// Turns a show command into style bits and leaves the rest to SetPosition. The result is whether
// the window was visible before, not whether the call worked.
bool DoShowWindow(HWND hwnd, int cmd)
{
    Window* w = Find(hwnd);
    if (w == nullptr)
        return false;
    const bool wasVisible = (w->style & WS_VISIBLE) != 0;
    const bool topLevel = w->parent == nullptr;
    if (cmd == SW_HIDE)
    {
        if (!wasVisible)
            return false;
        // Sent while the window is still visible. If the procedure destroys it, SetPosition finds
        // nothing and returns.
        CallProc(hwnd, WM_SHOWWINDOW, FALSE, 0);
        SetPosition(hwnd, nullptr, 0, 0, 0, 0,
                    SWP_HIDEWINDOW | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
        return true;
    }

    bool activate = topLevel;
    DWORD style = w->style;
    switch (cmd)
    {
    case SW_MINIMIZE:
    case SW_SHOWMINNOACTIVE:
    case SW_FORCEMINIMIZE:
        activate = false;
        [[fallthrough]];
    case SW_SHOWMINIMIZED:
        style = (style | WS_MINIMIZE) & ~WS_MAXIMIZE;
        break;
    case SW_SHOWMAXIMIZED:
        style = (style | WS_MAXIMIZE) & ~WS_MINIMIZE;
        break;
    case SW_SHOWNOACTIVATE:
        activate = false;
        style &= ~(WS_MINIMIZE | WS_MAXIMIZE);
        break;
    case SW_SHOWNA:
        activate = false;
        break;
    case SW_SHOW:
        break;
    default: // SW_SHOWNORMAL, SW_RESTORE, SW_SHOWDEFAULT
        style &= ~(WS_MINIMIZE | WS_MAXIMIZE);
        break;
    }
    // Must be worked out before the new style is stored; it decides whether a size message follows
    // at the end.
    const bool minimizedChanged = ((style ^ w->style) & WS_MINIMIZE) != 0;
    const bool wasOnScreen = OnScreen(*w);
    w->style = style;
    if (!wasVisible)
    {
        CallProc(hwnd, WM_SHOWWINDOW, TRUE, 0);
        if ((w = Find(hwnd)) == nullptr)
            return false;
    }
    UINT flags = SWP_SHOWWINDOW | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER;
    if (!activate)
        flags |= SWP_NOACTIVATE;
    // The new style is already stored, so SetPosition will see the window as off the screen before
    // and after and will not take it down. That has to happen here.
    if (wasVisible && wasOnScreen != OnScreen(*w) && !OnScreen(*w))
    {
        // Minimizing a shown window takes it off the screen.
        RECT old = ScreenRect(*w);
        RemoveFromDisplay(hwnd);
        InvalidateUncovered(old, hwnd);
        // SW_SHOWMINIMIZED leaves the window active; the other minimizing commands pass activation
        // on.
        if (GetState().active == hwnd && cmd != SW_SHOWMINIMIZED)
            AfterHidden(hwnd);
    }
    SetPosition(hwnd, nullptr, 0, 0, 0, 0, flags);
    if (minimizedChanged && (w = Find(hwnd)) != nullptr)
        SendSize(hwnd, *w);
    return wasVisible;
}

} // namespace posix::user

using namespace posix::user;

BOOL WINAPI ShowWindow(HWND hWnd, int nCmdShow)
{
    if (FindOrFail(hWnd) == nullptr)
        return FALSE;
    return DoShowWindow(hWnd, nCmdShow) ? TRUE : FALSE;
}

BOOL WINAPI SetWindowPos(HWND hWnd, HWND hWndInsertAfter, int X, int Y, int cx, int cy, UINT uFlags)
{
    if (FindOrFail(hWnd) == nullptr)
        return FALSE;
    // The result is dropped: TRUE says the handle was valid on entry, even if a procedure destroys
    // the window during the call.
    SetPosition(hWnd, hWndInsertAfter, X, Y, cx, cy, uFlags);
    return TRUE;
}

BOOL WINAPI IsWindowVisible(HWND hWnd)
{
    return Showing(hWnd) ? TRUE : FALSE;
}

BOOL WINAPI IsIconic(HWND hWnd)
{
    Window* w = Find(hWnd);
    return w != nullptr && (w->style & WS_MINIMIZE) ? TRUE : FALSE;
}
