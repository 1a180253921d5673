// Update regions (kept as their bounding rectangle), WM_PAINT, and window device contexts
// from GDI's CreateWindowDC, kept told where their windows are.
#include "internal.h"

#include "gdi/window_dc.h"

#include <algorithm>

namespace posix::user
{

namespace
{

// Records what each window has to repaint and supplies device contexts placed over its client
// area. AddUpdate gathers invalid areas into the window's update rectangle, UpdateWindow calls the
// procedure with WM_PAINT while one is pending, and BeginPaint takes and clears it. PlaceOf
// describes a window to GDI when a context is created and again in RefreshWindowDcs. Window
// procedures called on the way can destroy windows, so code that needs the Window afterwards looks
// it up again.
posix::gdi::WindowPlace PlaceOf(HWND hwnd)
{
    const Window* w = Find(hwnd);
    if (w == nullptr)
        return {};
    return {true, Showing(hwnd), ScreenClient(*w), TopLevelOf(hwnd)};
}

BOOL CALLBACK NotifyPaletteChanged(HWND hwnd, LPARAM realizer)
{
    SendMessageW(hwnd, WM_PALETTECHANGED, static_cast<WPARAM>(realizer), 0);
    return TRUE;
}

void PaletteChanged(HWND realizer)
{
    EnumWindows(NotifyPaletteChanged, reinterpret_cast<LPARAM>(realizer));
}

RECT ClientSize(const Window& w)
{
    return RECT{0, 0, w.client.right - w.client.left, w.client.bottom - w.client.top};
}

void AddUpdate(Window& w, const RECT* rect, bool erase)
{
    RECT area = ClientSize(w);
    // A null rectangle means the whole client area; any other is clipped to it, and one wholly
    // outside adds nothing.
    RECT add = area;
    if (rect != nullptr && !IntersectRect(&add, rect, &area))
        return;
    if (IsRectEmpty(&add))
        return;
    // The union also covers the gap between areas: 0, 0, 10, 10 joined with 50, 50, 60, 60 becomes
    // 0, 0, 60, 60.
    if (w.hasUpdate)
        UnionRect(&w.update, &w.update, &add);
    else
        w.update = add;
    w.hasUpdate = true;
    // A request to erase sticks until the background is erased or the region is cleared; a later
    // call without it does not cancel it.
    w.eraseUpdate = w.eraseUpdate || erase;
}

} // namespace

void InvalidateAll(HWND hwnd, bool erase)
{
    Window* w = Find(hwnd);
    if (w == nullptr || !Showing(hwnd))
        return;
    AddUpdate(*w, nullptr, erase);
    for (HWND child : std::vector<HWND>(w->children))
        InvalidateAll(child, erase);
}

void RefreshWindowDcs()
{
    for (const auto& [hdc, hwnd] : posix::gdi::WindowDcs())
        posix::gdi::SetWindowPlace(hdc, PlaceOf(hwnd));
}

void ListenForPaletteChanges()
{
    posix::gdi::SetPaletteChangedListener(PaletteChanged);
}

} // namespace posix::user

using namespace posix::user;

BOOL WINAPI InvalidateRect(HWND hWnd, const RECT* lpRect, BOOL bErase)
{
    if (hWnd == nullptr)
    {
        for (HWND h : std::vector<HWND>(GetState().topLevel))
            InvalidateAll(h, bErase != FALSE);
        return TRUE;
    }
    Window* w = FindOrFail(hWnd);
    if (w == nullptr)
        return FALSE;
    // A window that is not showing has no update region; showing it invalidates it whole.
    if (Showing(hWnd))
        AddUpdate(*w, lpRect, bErase != FALSE);
    return TRUE;
}

BOOL WINAPI ValidateRect(HWND hWnd, const RECT* lpRect)
{
    Window* w = FindOrFail(hWnd);
    if (w == nullptr)
        return FALSE;
    if (!w->hasUpdate)
        return TRUE;
    // The union equals the given rectangle exactly when the region lies inside it. 0, 0, 50, 50
    // validates 10, 10, 20, 20, but with 40, 40, 60, 60 the union is 0, 0, 60, 60 and the whole
    // region stays.
    RECT covered{};
    // The region is kept as its bounds, so only a rectangle covering all of it validates it.
    if (lpRect == nullptr ||
        (UnionRect(&covered, lpRect, &w->update) && EqualRect(&covered, lpRect)))
    {
        w->hasUpdate = false;
        w->eraseUpdate = false;
        w->update = RECT{};
    }
    return TRUE;
}

BOOL WINAPI GetUpdateRect(HWND hWnd, LPRECT lpRect, BOOL bErase)
{
    Window* w = FindOrFail(hWnd);
    if (w == nullptr)
        return FALSE;
    if (lpRect != nullptr)
        *lpRect = w->hasUpdate ? w->update : RECT{};
    if (w->hasUpdate && bErase && w->eraseUpdate)
    {
        HDC dc = GetDC(hWnd);
        if (dc != nullptr)
        {
            LRESULT erased = CallProc(hWnd, WM_ERASEBKGND, reinterpret_cast<WPARAM>(dc), 0);
            ReleaseDC(hWnd, dc);
            // The flag is dropped only if the procedure reports that it erased; otherwise
            // BeginPaint will ask again.
            if (Window* again = Find(hWnd); again != nullptr && erased != 0)
                again->eraseUpdate = false;
        }
    }
    w = Find(hWnd);
    return w != nullptr && w->hasUpdate ? TRUE : FALSE;
}

BOOL WINAPI UpdateWindow(HWND hWnd)
{
    Window* w = FindOrFail(hWnd);
    if (w == nullptr)
        return FALSE;
    // The region is not cleared here; that is left to BeginPaint or ValidateRect in the procedure,
    // and without either the window stays due for painting.
    if (w->hasUpdate && Showing(hWnd))
        CallProc(hWnd, WM_PAINT, 0, 0);
    if ((w = Find(hWnd)) != nullptr)
    {
        // The copy is needed because painting a child runs its procedure, which may change the
        // list being walked.
        for (HWND child : std::vector<HWND>(w->children))
            UpdateWindow(child);
    }
    return TRUE;
}

HDC WINAPI BeginPaint(HWND hWnd, LPPAINTSTRUCT lpPaint)
{
    Window* w = FindOrFail(hWnd);
    if (w == nullptr || lpPaint == nullptr)
        return nullptr;
    *lpPaint = PAINTSTRUCT{};
    // The region is read, then cleared before WM_ERASEBKGND is sent, so an area the procedure
    // invalidates while erasing stays pending for the next paint.
    const bool erase = w->hasUpdate && w->eraseUpdate;
    lpPaint->rcPaint = w->hasUpdate ? w->update : RECT{};
    w->hasUpdate = false;
    w->eraseUpdate = false;
    w->update = RECT{};
    HDC dc = posix::gdi::CreateWindowDC(hWnd, PlaceOf(hWnd));
    lpPaint->hdc = dc;
    lpPaint->fErase = erase ? TRUE : FALSE;
    // A zero reply means the background was not erased, so fErase tells the painter to do it. If
    // no context was made, fErase stays TRUE whenever an erase was due.
    if (erase && dc != nullptr)
        lpPaint->fErase =
            CallProc(hWnd, WM_ERASEBKGND, reinterpret_cast<WPARAM>(dc), 0) == 0 ? TRUE : FALSE;
    return dc;
}

BOOL WINAPI EndPaint(HWND, const PAINTSTRUCT* lpPaint)
{
    if (lpPaint != nullptr && lpPaint->hdc != nullptr)
        posix::gdi::ReleaseWindowDC(lpPaint->hdc);
    return TRUE;
}

HDC WINAPI GetDC(HWND hWnd)
{
    if (hWnd != nullptr && !IsDesktop(hWnd) && FindOrFail(hWnd) == nullptr)
        return nullptr;
    // The desktop has no Window of its own, so it is served in the same way as a null handle.
    if (IsDesktop(hWnd))
        hWnd = nullptr;
    return posix::gdi::CreateWindowDC(hWnd, PlaceOf(hWnd));
}

// GDI's window DCs cover the client area; the non-client frame is not drawn on this layer.
HDC WINAPI GetWindowDC(HWND hWnd)
{
    return GetDC(hWnd);
}

int WINAPI ReleaseDC(HWND, HDC hDC)
{
    // The window argument is ignored; the context alone tells GDI what to release.
    return hDC != nullptr && posix::gdi::ReleaseWindowDC(hDC) ? 1 : 0;
}
