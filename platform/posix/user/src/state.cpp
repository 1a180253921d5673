// The process's user32 state and the lookups every call starts with.
#include "state.h"

#include "common/hwnd_id.h"

#include <pthread.h>
#include <unistd.h>

namespace posix::user
{

namespace
{

// Every lookup compares a handle's owner with this process: asked of the system once, and once
// more in a forked child.
pid_t ThisProcess()
{
    static pid_t s_pid = []
    {
        // A forked child inherits s_pid already initialised, so the initialiser would not run
        // there again. Without this handler the child would keep matching handles against its
        // parent's pid.
        pthread_atfork(nullptr, nullptr, [] { s_pid = getpid(); });
        return getpid();
    }();
    return s_pid;
}

} // namespace

State& GetState()
{
    static State state;
    return state;
}

Window* Find(HWND hwnd)
{
    if (hwnd == nullptr || HwndOwner(hwnd) != ThisProcess())
        return nullptr;
    // The map is keyed by serial alone, so the owner test above has to come first: another
    // process's handle with the same serial would otherwise find a local window.
    auto& windows = GetState().windows;
    auto it = windows.find(HwndSerial(hwnd));
    return it == windows.end() ? nullptr : it->second.get();
}

Window* FindOrFail(HWND hwnd)
{
    Window* w = Find(hwnd);
    if (w == nullptr)
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return w;
}

bool IsForeign(HWND hwnd)
{
    // An owner of 0 is neither local nor foreign, so such a handle fails both this test and Find.
    return hwnd != nullptr && HwndOwner(hwnd) != 0 && HwndOwner(hwnd) != ThisProcess();
}

LRESULT CallProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam, Sender sender)
{
    Window* w = Find(hwnd);
    if (w == nullptr)
        return 0;
    WNDPROC proc = w->proc != nullptr ? w->proc : DefWindowProcW;
    auto& stack = GetState().sendStack;
    // Calls nest when a procedure sends again, so the back entry describes the innermost one. The
    // procedure may destroy its window, so w must not be used after it returns.
    stack.push_back(sender == Sender::OtherProcess);
    LRESULT result = proc(hwnd, msg, wParam, lParam);
    stack.pop_back();
    return result;
}

void SendSize(HWND hwnd, const Window& w)
{
    // Minimized is tested first and wins when both style bits are set.
    const WPARAM kind = (w.style & WS_MINIMIZE)   ? SIZE_MINIMIZED
                        : (w.style & WS_MAXIMIZE) ? SIZE_MAXIMIZED
                                                  : SIZE_RESTORED;
    CallProc(hwnd, WM_SIZE, kind,
             MAKELPARAM(static_cast<WORD>(w.client.right - w.client.left),
                        static_cast<WORD>(w.client.bottom - w.client.top)));
}

POINT ClientOrigin(const Window& w)
{
    POINT p{w.client.left, w.client.top};
    // Each client rectangle is relative to the parent's client area, so the origins add up: a
    // child at (5, 7) in a parent at (100, 200) gives (105, 207). A parent that no longer resolves
    // ends the walk.
    for (Window* parent = Find(w.parent); parent != nullptr; parent = Find(parent->parent))
    {
        p.x += parent->client.left;
        p.y += parent->client.top;
    }
    return p;
}

namespace
{

POINT ParentOrigin(const Window& w)
{
    Window* parent = Find(w.parent);
    return parent == nullptr ? POINT{0, 0} : ClientOrigin(*parent);
}

RECT Offset(RECT r, POINT by)
{
    return RECT{r.left + by.x, r.top + by.y, r.right + by.x, r.bottom + by.y};
}

} // namespace

RECT ScreenRect(const Window& w)
{
    return Offset(w.rect, ParentOrigin(w));
}

RECT ScreenClient(const Window& w)
{
    return Offset(w.client, ParentOrigin(w));
}

HWND TopLevelOf(HWND hwnd)
{
    Window* w = Find(hwnd);
    while (w != nullptr && w->parent != nullptr)
    {
        Window* parent = Find(w->parent);
        // With a parent that is gone, the last window reached counts as the top.
        if (parent == nullptr)
            break;
        w = parent;
    }
    return w == nullptr ? nullptr : w->hwnd;
}

bool Showing(HWND hwnd)
{
    Window* w = Find(hwnd);
    if (w == nullptr)
        return false;
    // One hidden ancestor hides the whole branch, so the window's own WS_VISIBLE bit is not
    // enough.
    for (; w != nullptr; w = Find(w->parent))
    {
        if ((w->style & WS_VISIBLE) == 0)
            return false;
    }
    return true;
}

} // namespace posix::user
