// Window data (GetWindowLongPtrW and friends), text, relations, enumeration and lookup.
#include "user/delivery.h"
#include "internal.h"

#include "common/hwnd_id.h"
#include "remote_windows_call.h"

#include <algorithm>
#include <unistd.h>

using namespace posix::user;

namespace
{

constexpr DWORD kErrorInvalidIndex = 1413;

// The sign is tested before the cast, which would turn a negative index into a huge offset. With
// 12 extra bytes and a size of 8, index 4 fits exactly (4 + 8 = 12) and index 5 does not.
bool ExtraRange(const Window& w, int index, std::size_t size)
{
    return index >= 0 && static_cast<std::size_t>(index) + size <= w.extra.size();
}

// Copies bytes instead of casting a pointer, because index may not be aligned for T. The caller
// must have passed ExtraRange first; nothing is checked here.
template <class T> T ReadExtra(const Window& w, int index)
{
    T v{};
    std::copy_n(w.extra.begin() + index, sizeof v, reinterpret_cast<BYTE*>(&v));
    return v;
}

template <class T> T WriteExtra(Window& w, int index, T value)
{
    T old = ReadExtra<T>(w, index);
    std::copy_n(reinterpret_cast<const BYTE*>(&value), sizeof value, w.extra.begin() + index);
    return old;
}

} // namespace

LONG_PTR WINAPI GetWindowLongPtrW(HWND hWnd, int nIndex)
{
    Window* w = FindOrFail(hWnd);
    if (w == nullptr)
        return 0;
    switch (nIndex)
    {
    case GWLP_WNDPROC:
        return reinterpret_cast<LONG_PTR>(w->proc);
    case GWLP_HINSTANCE:
        return reinterpret_cast<LONG_PTR>(w->instance);
    case GWLP_HWNDPARENT:
        // One index serves both relations: a child reports its parent, any other window its owner.
        return reinterpret_cast<LONG_PTR>(w->parent != nullptr ? w->parent : w->owner);
    case GWLP_ID:
        return w->id;
    case GWLP_USERDATA:
        return w->userData;
    case GWL_STYLE:
        // Going through LONG extends the sign, so a style with WS_POPUP, the top bit, comes back
        // negative.
        return static_cast<LONG>(w->style);
    case GWL_EXSTYLE:
        return static_cast<LONG>(w->exStyle);
    default:
        // The named indices are negative, so any index from 0 up is a byte offset into the extra
        // bytes.
        if (ExtraRange(*w, nIndex, sizeof(LONG_PTR)))
            return ReadExtra<LONG_PTR>(*w, nIndex);
        SetLastError(kErrorInvalidIndex);
        return 0;
    }
}

LONG_PTR WINAPI SetWindowLongPtrW(HWND hWnd, int nIndex, LONG_PTR dwNewLong)
{
    Window* w = FindOrFail(hWnd);
    if (w == nullptr)
        return 0;
    // Read before the switch changes anything, so the named indices can all return the previous
    // value.
    LONG_PTR old = GetWindowLongPtrW(hWnd, nIndex);
    switch (nIndex)
    {
    case GWLP_WNDPROC:
        w->proc = reinterpret_cast<WNDPROC>(dwNewLong);
        break;
    case GWLP_HINSTANCE:
        w->instance = reinterpret_cast<HINSTANCE>(dwNewLong);
        break;
    case GWLP_HWNDPARENT:
        // A child keeps its parent here; only a window without a parent gets a new owner.
        if (w->parent == nullptr)
            w->owner = reinterpret_cast<HWND>(dwNewLong);
        break;
    case GWLP_ID:
        w->id = dwNewLong;
        break;
    case GWLP_USERDATA:
        w->userData = dwNewLong;
        break;
    case GWL_STYLE:
        // Visibility changes through ShowWindow only and enabling is fixed at creation; other
        // bits here.
        w->style = (static_cast<DWORD>(dwNewLong) & ~(WS_VISIBLE | WS_DISABLED)) |
                   (w->style & (WS_VISIBLE | WS_DISABLED));
        break;
    case GWL_EXSTYLE:
        w->exStyle = static_cast<DWORD>(dwNewLong);
        break;
    default:
        if (!ExtraRange(*w, nIndex, sizeof(LONG_PTR)))
        {
            SetLastError(kErrorInvalidIndex);
            return 0;
        }
        // The range was checked just above, as WriteExtra needs. It returns the bytes it replaced.
        return WriteExtra<LONG_PTR>(*w, nIndex, dwNewLong);
    }
    return old;
}

BOOL WINAPI SetWindowTextW(HWND hWnd, LPCWSTR lpString)
{
    if (FindOrFail(hWnd) == nullptr)
        return FALSE;
    // The text goes through the window procedure, not straight into the record, so a procedure
    // that handles WM_SETTEXT itself decides what is stored and whether the call succeeds.
    return CallProc(hWnd, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(lpString)) != 0 ? TRUE : FALSE;
}

int WINAPI GetWindowTextW(HWND hWnd, LPWSTR lpString, int nMaxCount)
{
    // Terminated before the handle is checked, so a caller that ignores a failure reads an empty
    // string and not stale text.
    if (lpString != nullptr && nMaxCount > 0)
        *lpString = u'\0';
    if (FindOrFail(hWnd) == nullptr || lpString == nullptr || nMaxCount <= 0)
        return 0;
    return static_cast<int>(CallProc(hWnd, WM_GETTEXT, static_cast<WPARAM>(nMaxCount),
                                     reinterpret_cast<LPARAM>(lpString)));
}

BOOL WINAPI IsWindow(HWND hWnd)
{
    if (hWnd == nullptr)
        return FALSE;
    if (IsDesktop(hWnd) || Find(hWnd) != nullptr)
        return TRUE;
    // Only a handle owned by another process is asked about remotely; a local one that Find missed
    // is simply not a window.
    if (IsForeign(hWnd))
        return posix::user::IsRemoteWindow(hWnd) ? TRUE : FALSE;
    return FALSE;
}

BOOL WINAPI IsChild(HWND hWndParent, HWND hWnd)
{
    // Climbs from hWnd, so grandchildren count at any depth, while a window is not its own child.
    // A null hWndParent never matches, since the loop stops at a null parent.
    for (Window* w = Find(hWnd); w != nullptr && w->parent != nullptr; w = Find(w->parent))
    {
        if (w->parent == hWndParent)
            return TRUE;
    }
    return FALSE;
}

HWND WINAPI GetParent(HWND hWnd)
{
    Window* w = FindOrFail(hWnd);
    if (w == nullptr)
        return nullptr;
    if (w->parent != nullptr)
        return w->parent;
    // An owned window without WS_POPUP gets null here; GetWindow with GW_OWNER still reports its
    // owner.
    return (w->style & WS_POPUP) ? w->owner : nullptr;
}

namespace
{

// The list that holds the window in z-order, or null when its parent no longer resolves. It points
// into live state, so it must not be kept across a call that can create, destroy or reorder
// windows.
const std::vector<HWND>* Siblings(const Window& w)
{
    if (w.parent == nullptr)
        return &GetState().topLevel;
    Window* parent = Find(w.parent);
    return parent == nullptr ? nullptr : &parent->children;
}

} // namespace

HWND WINAPI GetWindow(HWND hWnd, UINT uCmd)
{
    // The desktop is answered before FindOrFail. Its children are this process's top-level
    // windows, and any command but GW_CHILD yields null.
    if (IsDesktop(hWnd))
    {
        const auto& z = GetState().topLevel;
        return uCmd == GW_CHILD && !z.empty() ? z.front() : nullptr;
    }
    Window* w = FindOrFail(hWnd);
    if (w == nullptr)
        return nullptr;
    if (uCmd == GW_CHILD)
        return w->children.empty() ? nullptr : w->children.front();
    if (uCmd == GW_OWNER)
        return w->owner;
    const std::vector<HWND>* list = Siblings(*w);
    if (list == nullptr || list->empty())
        return nullptr;
    // The position may be the end if the window is not in its list, so both neighbour cases test
    // for that before stepping. In a list A, B, C, next of B is C and previous of A is null.
    auto it = std::find(list->begin(), list->end(), hWnd);
    switch (uCmd)
    {
    case GW_HWNDFIRST:
        return list->front();
    case GW_HWNDLAST:
        return list->back();
    case GW_HWNDNEXT:
        return it == list->end() || it + 1 == list->end() ? nullptr : *(it + 1);
    case GW_HWNDPREV:
        return it == list->begin() || it == list->end() ? nullptr : *(it - 1);
    default:
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
}

HWND WINAPI GetTopWindow(HWND hWnd)
{
    if (hWnd == nullptr)
        hWnd = GetDesktopWindow();
    return GetWindow(hWnd, GW_CHILD);
}

// Only this process's windows: other processes' windows are not enumerable here.
BOOL WINAPI EnumWindows(WNDENUMPROC lpEnumFunc, LPARAM lParam)
{
    if (lpEnumFunc == nullptr)
        return FALSE;
    // Iterates over a copy because the callback may create, destroy or reorder windows. Find skips
    // those destroyed meanwhile, and windows created during the walk are not visited.
    for (HWND h : std::vector<HWND>(GetState().topLevel))
    {
        if (Find(h) != nullptr && !lpEnumFunc(h, lParam))
            return FALSE;
    }
    return TRUE;
}

// A process has one thread here, so the thread id of a foreign window is its owner's pid.
DWORD WINAPI GetWindowThreadProcessId(HWND hWnd, LPDWORD lpdwProcessId)
{
    if (Find(hWnd) != nullptr)
    {
        if (lpdwProcessId != nullptr)
            *lpdwProcessId = GetCurrentProcessId();
        return GetCurrentThreadId();
    }
    // Ownership alone only shows which process made the handle, so the window must also be
    // confirmed to exist before its owner is reported.
    if (IsForeign(hWnd) && posix::user::IsRemoteWindow(hWnd))
    {
        auto owner = static_cast<DWORD>(posix::HwndOwner(hWnd));
        if (lpdwProcessId != nullptr)
            *lpdwProcessId = owner;
        return owner;
    }
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return 0;
}

namespace posix::user
{

// A null className or windowName matches anything, and the frontmost match wins. Text is compared
// from the record, so no window procedure runs and the loop can walk the live list.
HWND FindLocalWindow(LPCWSTR className, LPCWSTR windowName)
{
    WindowClass* cls = nullptr;
    if (className != nullptr)
    {
        cls = FindClass(className);
        // A class that is not registered here can have no windows here, so the search ends early.
        if (cls == nullptr)
            return nullptr;
    }
    for (HWND h : GetState().topLevel)
    {
        Window* w = Find(h);
        if (w == nullptr || w->destroying)
            continue;
        // Comparing pointers is enough, since a window refers to its class record itself.
        if (cls != nullptr && w->cls != cls)
            continue;
        if (windowName != nullptr && w->text != View(windowName))
            continue;
        return h;
    }
    return nullptr;
}

} // namespace posix::user

// Hidden windows count; this process's windows first, then the other processes'.
HWND WINAPI FindWindowW(LPCWSTR lpClassName, LPCWSTR lpWindowName)
{
    if (HWND local = FindLocalWindow(lpClassName, lpWindowName))
        return local;
    if (lpClassName != nullptr && IS_INTRESOURCE(lpClassName))
        return nullptr; // an atom means nothing to another process
    return posix::user::FindRemote(lpClassName, lpWindowName);
}

HMENU WINAPI GetMenu(HWND hWnd)
{
    Window* w = FindOrFail(hWnd);
    return w == nullptr || w->parent != nullptr ? nullptr : w->menu;
}

BOOL WINAPI SetMenu(HWND hWnd, HMENU hMenu)
{
    Window* w = FindOrFail(hWnd);
    if (w == nullptr)
        return FALSE;
    // A null hMenu is valid and removes the menu. A bad menu handle is reported as such even when
    // the window is a child, which cannot have a menu at all.
    if (w->parent != nullptr || (hMenu != nullptr && !IsMenu(hMenu)))
    {
        SetLastError(hMenu != nullptr && !IsMenu(hMenu) ? ERROR_INVALID_MENU_HANDLE
                                                        : ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    w->menu = hMenu;
    // Size, position, z-order and activation stay as they are; SWP_FRAMECHANGED asks for the frame
    // to be worked out again, as a menu bar takes room from the client area. The record is updated
    // first so that this sees the new menu.
    SetWindowPos(hWnd, nullptr, 0, 0, 0, 0,
                 SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
    return TRUE;
}
