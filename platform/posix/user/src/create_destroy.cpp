// CreateWindowExW and DestroyWindow with the messages Win32 sends during each.
#include "internal.h"

#include "common/hwnd_id.h"
#include "display/display.h"
#include "remote_windows_call.h"

#include <algorithm>
#include <unistd.h>

namespace posix::user
{

namespace
{

// Creates and destroys windows, sending the Win32 messages in their order. Creation puts the
// record into the shared state before the first hook or message, so handlers can already use the
// handle. Destruction goes from DestroyWindow through DestroyTree to Free, which removes one
// record and every reference to it kept in the shared lists. Since a handler or hook may destroy
// the window, the code holds on to the handle and looks the record up again after calls.
constexpr DWORD kErrorTopLevelWithChildStyle = 1406;

// The front of a list is the top of the z-order, and topmost windows stay ahead of the others.
// With T topmost in [T, A, B], a new ordinary window N gives [T, N, A, B] and a new topmost one
// gives [N, T, A, B].
void Link(Window& w)
{
    State& s = GetState();
    if (Window* parent = Find(w.parent))
    {
        parent->children.insert(parent->children.begin(), w.hwnd);
        return;
    }
    auto& z = s.topLevel;
    auto pos = (w.exStyle & WS_EX_TOPMOST)
                   ? z.begin()
                   : std::find_if(z.begin(), z.end(),
                                  [](HWND h)
                                  {
                                      Window* o = Find(h);
                                      return o == nullptr || !(o->exStyle & WS_EX_TOPMOST);
                                  });
    z.insert(pos, w.hwnd);
}

// Drops the record; no messages. Its serial is never handed out again.
void Free(HWND hwnd)
{
    State& s = GetState();
    Window* w = Find(hwnd);
    if (w == nullptr)
        return;
    if (Window* parent = Find(w->parent))
        std::erase(parent->children, hwnd);
    std::erase(s.topLevel, hwnd);
    // Focus and activation are cleared directly, without WM_KILLFOCUS or WM_ACTIVATE, as this
    // window is past receiving messages.
    if (s.focus == hwnd)
        s.focus = nullptr;
    if (s.active == hwnd)
        s.active = nullptr;
    RemoveFromDisplay(hwnd);
    KillWindowTimers(hwnd);
    PurgeQueue(hwnd);
    // Saved now because erasing the record below frees w. The menu is destroyed last, when no
    // window record refers to it through this window.
    HMENU menu = w->menu;
    w->cls->windows--;
    s.windows.erase(HwndSerial(hwnd));
    RefreshWindowDcs();
    if (menu != nullptr)
        DestroyMenuOf(menu);
}

// WM_DESTROY reaches a parent before its children, and WM_NCDESTROY reaches it after they are
// gone.
void DestroyTree(HWND hwnd)
{
    CallProc(hwnd, WM_DESTROY, 0, 0);
    Window* w = Find(hwnd);
    if (w == nullptr)
        return;
    // A copy, because each child's Free removes it from the parent's list.
    std::vector<HWND> children = w->children;
    for (HWND child : children)
    {
        if (Window* c = Find(child))
        {
            // Marked so that a DestroyWindow call from the child's own handlers returns at once
            // instead of starting a second teardown.
            c->destroying = true;
            DestroyTree(child);
        }
    }
    // Free does this again, which also catches a timer started by the WM_NCDESTROY handler.
    KillWindowTimers(hwnd);
    CallProc(hwnd, WM_NCDESTROY, 0, 0);
    Free(hwnd);
}

POINT DefaultPosition()
{
    RECT work = display::Current().WorkArea();
    return POINT{work.left + 26, work.top + 26};
}

// Three quarters of the work area: 1920 by 1040 gives 1440 by 780. Multiplying first keeps the
// division from losing more than the final fraction.
SIZE DefaultSize()
{
    RECT work = display::Current().WorkArea();
    return SIZE{(work.right - work.left) * 3 / 4, (work.bottom - work.top) * 3 / 4};
}

} // namespace

} // namespace posix::user

using namespace posix::user;

HWND WINAPI CreateWindowExW(DWORD dwExStyle, LPCWSTR lpClassName, LPCWSTR lpWindowName,
                            DWORD dwStyle, int X, int Y, int nWidth, int nHeight, HWND hWndParent,
                            HMENU hMenu, HINSTANCE hInstance, LPVOID lpParam)
{
    ListenForPaletteChanges();
    State& s = GetState();
    WindowClass* cls = FindClass(lpClassName);
    if (cls == nullptr)
    {
        SetLastError(ERROR_CANNOT_FIND_WND_CLASS);
        return nullptr;
    }
    // A message-only parent counts as no parent, so such a window is an ordinary top-level one
    // here.
    if (hWndParent == HWND_MESSAGE)
        hWndParent = nullptr;
    if (hWndParent != nullptr && !IsDesktop(hWndParent) && FindOrFail(hWndParent) == nullptr)
        return nullptr;
    if (IsDesktop(hWndParent))
        hWndParent = nullptr;
    // The desktop has been reduced to null above, so a child of the desktop is refused too.
    if ((dwStyle & WS_CHILD) && hWndParent == nullptr)
    {
        SetLastError(kErrorTopLevelWithChildStyle);
        return nullptr;
    }

    const bool child = (dwStyle & WS_CHILD) != 0;
    const bool overlapped = !(dwStyle & (WS_CHILD | WS_POPUP));
    // CW_USEDEFAULT in X also replaces Y, and in nWidth also replaces nHeight. Only overlapped
    // windows get the computed defaults; popups and children get zeros.
    if (X == CW_USEDEFAULT)
    {
        POINT p = overlapped ? DefaultPosition() : POINT{0, 0};
        X = p.x;
        Y = p.y;
    }
    if (nWidth == CW_USEDEFAULT)
    {
        SIZE sz = overlapped ? DefaultSize() : SIZE{0, 0};
        nWidth = sz.cx;
        nHeight = sz.cy;
    }

    auto record = std::make_unique<Window>();
    Window& w = *record;
    w.hwnd = posix::MakeHwnd(getpid(), s.nextSerial++);
    w.cls = cls;
    w.proc = cls->proc;
    w.style = dwStyle & ~WS_VISIBLE; // set when the window is shown below
    w.exStyle = dwExStyle;
    w.instance = hInstance;
    w.parent = child ? hWndParent : nullptr;
    // For a window without WS_CHILD, the parent argument names an owner, raised to its top-level
    // window.
    w.owner = child ? nullptr : TopLevelOf(hWndParent);
    // hMenu carries the control identifier for a child and a menu handle for any other window.
    if (child)
        w.id = reinterpret_cast<LONG_PTR>(hMenu);
    else
        w.menu = hMenu;
    w.enabled = !(dwStyle & WS_DISABLED);
    w.extra.assign(static_cast<std::size_t>(cls->wndExtra), 0);
    // A negative width or height becomes 0, so the rectangle is never inverted.
    w.rect = RECT{X, Y, X + std::max(nWidth, 0), Y + std::max(nHeight, 0)};
    w.client = ClientFromWindow(w.rect, w.style, w.exStyle, w.menu != nullptr);
    const HWND hwnd = w.hwnd;
    // Counted before any handler runs, so none of them can unregister the class under the new
    // window.
    cls->windows++;
    s.windows.emplace(posix::HwndSerial(hwnd), std::move(record));
    Link(*Find(hwnd));

    // Others may look for the window now (the host endpoint starts listening; a forked child
    // starts its own).
    posix::user::RemoteWindowCreated();

    // One structure serves the hook, WM_NCCREATE and WM_CREATE. It holds the style as requested,
    // WS_VISIBLE included, although the record does not have that bit yet.
    CREATESTRUCTW cs{lpParam,
                     hInstance,
                     hMenu,
                     hWndParent,
                     nHeight,
                     nWidth,
                     Y,
                     X,
                     static_cast<LONG>(dwStyle),
                     lpWindowName,
                     lpClassName,
                     dwExStyle};
    CBT_CREATEWNDW cbt{&cs, HWND_TOP};
    // A nonzero hook result cancels creation. The window has received no messages yet, so it is
    // freed without any.
    if (CbtHook(HCBT_CREATEWND, reinterpret_cast<WPARAM>(hwnd), reinterpret_cast<LPARAM>(&cbt)))
    {
        Free(hwnd);
        return nullptr;
    }
    if (Window* p = Find(hwnd))
    {
        // The hook may have moved or resized the window.
        p->rect = RECT{cs.x, cs.y, cs.x + std::max(cs.cx, 0), cs.y + std::max(cs.cy, 0)};
        p->client = ClientFromWindow(p->rect, p->style, p->exStyle, p->menu != nullptr);
    }

    // A window that refuses WM_NCCREATE gets WM_NCDESTROY but no WM_DESTROY, as WM_CREATE was
    // never sent.
    if (!CallProc(hwnd, WM_NCCREATE, 0, reinterpret_cast<LPARAM>(&cs)))
    {
        if (Window* p = Find(hwnd))
        {
            p->destroying = true;
            CallProc(hwnd, WM_NCDESTROY, 0, 0);
            Free(hwnd);
        }
        return nullptr;
    }
    if (Window* p = Find(hwnd))
    {
        // With wParam FALSE the rectangle goes in as the window's and comes back as the client
        // area. The handler writes to a local, so destroying the window during the message does no
        // harm.
        RECT r = p->rect;
        CallProc(hwnd, WM_NCCALCSIZE, FALSE, reinterpret_cast<LPARAM>(&r));
        if ((p = Find(hwnd)) != nullptr)
            p->client = r;
    }
    if (CallProc(hwnd, WM_CREATE, 0, reinterpret_cast<LPARAM>(&cs)) == -1)
    {
        DestroyWindow(hwnd);
        return nullptr;
    }
    Window* p = Find(hwnd);
    if (p == nullptr)
        return nullptr;
    WPARAM sizeKind = (p->style & WS_MINIMIZE)   ? SIZE_MINIMIZED
                      : (p->style & WS_MAXIMIZE) ? SIZE_MAXIMIZED
                                                 : SIZE_RESTORED;
    CallProc(hwnd, WM_SIZE, sizeKind,
             MAKELPARAM(static_cast<WORD>(p->client.right - p->client.left),
                        static_cast<WORD>(p->client.bottom - p->client.top)));
    if ((p = Find(hwnd)) == nullptr)
        return nullptr;
    // The casts keep the low 16 bits: -5 travels as 0xFFFB, which GET_X_LPARAM reads back as -5.
    CallProc(hwnd, WM_MOVE, 0,
             MAKELPARAM(static_cast<WORD>(p->client.left), static_cast<WORD>(p->client.top)));
    if ((p = Find(hwnd)) == nullptr)
        return nullptr;
    if (child && !(dwExStyle & WS_EX_NOPARENTNOTIFY))
        CallProc(p->parent, WM_PARENTNOTIFY, MAKEWPARAM(WM_CREATE, static_cast<WORD>(p->id)),
                 reinterpret_cast<LPARAM>(hwnd));
    // The caller's style is tested because the record's copy had WS_VISIBLE removed. Minimized
    // wins when both size bits are set.
    if (dwStyle & WS_VISIBLE)
    {
        int cmd = (dwStyle & WS_MINIMIZE)   ? SW_SHOWMINIMIZED
                  : (dwStyle & WS_MAXIMIZE) ? SW_SHOWMAXIMIZED
                                            : SW_SHOW;
        DoShowWindow(hwnd, cmd);
    }
    return Find(hwnd) != nullptr ? hwnd : nullptr;
}

BOOL WINAPI DestroyWindow(HWND hWnd)
{
    if (IsForeign(hWnd))
    {
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    Window* w = FindOrFail(hWnd);
    if (w == nullptr)
        return FALSE;
    // Already under way: a handler that destroys its own window again gets success and no second
    // round of messages.
    if (w->destroying)
        return TRUE;
    if (CbtHook(HCBT_DESTROYWND, reinterpret_cast<WPARAM>(hWnd), 0))
        return FALSE;
    w->destroying = true;

    // Owned windows go first, as on Windows.
    std::vector<HWND> owned;
    // Collected first, because destroying an owned window changes the list being walked.
    for (HWND h : GetState().topLevel)
    {
        Window* o = Find(h);
        if (o != nullptr && o->owner == hWnd)
            owned.push_back(h);
    }
    for (HWND h : owned)
        DestroyWindow(h);

    // Hiding comes before WM_DESTROY. Each step looks the window up again, since the handlers of
    // the previous one may have finished it off.
    if (Find(hWnd) != nullptr && (Find(hWnd)->style & WS_VISIBLE))
        SetWindowPos(hWnd, nullptr, 0, 0, 0, 0,
                     SWP_HIDEWINDOW | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    if (Find(hWnd) != nullptr)
        AfterHidden(hWnd);
    if (Find(hWnd) != nullptr)
        DestroyTree(hWnd);
    return TRUE;
}
