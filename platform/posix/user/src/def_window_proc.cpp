// DefWindowProcW and CallWindowProcW.
#include "internal.h"

#include <algorithm>

using namespace posix::user;

namespace
{

// Gives the default answer to window messages and forwards calls to a replaced window procedure.
// Creation, activation and closing rely on these defaults: WM_NCCREATE must return TRUE for a
// window to come into being, WM_ACTIVATE passes on the focus, and WM_CLOSE destroys the window.
// Window text lives in the window record and is set and read through messages here.
constexpr ULONG_PTR kLastSystemColor = 30; // COLOR_MENUBAR

// A class brush may be a system colour index plus one, as Win32 allows.
LRESULT EraseBackground(HWND hwnd, HDC dc)
{
    Window* w = Find(hwnd);
    if (w == nullptr || dc == nullptr || w->cls->background == nullptr)
        return 0;
    HBRUSH brush = w->cls->background;
    auto value = reinterpret_cast<ULONG_PTR>(brush);
    HBRUSH made = nullptr;
    // Values 1 to 31 stand for colours 0 to 30: COLOR_WINDOW + 1 is 6 and selects colour 5.
    if (value >= 1 && value <= kLastSystemColor + 1)
        brush = made = CreateSolidBrush(GetSysColor(static_cast<int>(value - 1)));
    // A class that holds one of the shared system brushes is painted with a temporary brush of
    // that colour's present value. The loop ends once such a brush has been made.
    for (int i = 0; made == nullptr && i <= static_cast<int>(kLastSystemColor); ++i)
    {
        if (GetSysColorBrush(i) == brush)
            brush = made = CreateSolidBrush(GetSysColor(i));
    }
    RECT client{};
    GetClientRect(hwnd, &client);
    int filled = brush != nullptr ? FillRect(dc, &client, brush) : 0;
    // Only the temporary brush is deleted; the class keeps its own for the next erase.
    if (made != nullptr)
        DeleteObject(made);
    return filled != 0 ? 1 : 0;
}

} // namespace

LRESULT WINAPI DefWindowProcW(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam)
{
    Window* w = Find(hWnd);
    if (w == nullptr)
        return 0;
    switch (Msg)
    {
    case WM_NCCREATE:
    {
        auto* cs = reinterpret_cast<const CREATESTRUCTW*>(lParam);
        // The title is stored only now, so it is still empty during the creation hook. A resource
        // number in place of a string is ignored.
        if (cs != nullptr && cs->lpszName != nullptr && !IS_INTRESOURCE(cs->lpszName))
            w->text = cs->lpszName;
        return TRUE;
    }
    case WM_NCCALCSIZE:
    {
        if (lParam == 0)
            return 0;
        RECT* r = wParam ? &reinterpret_cast<NCCALCSIZE_PARAMS*>(lParam)->rgrc[0]
                         : reinterpret_cast<RECT*>(lParam);
        *r = ClientFromWindow(*r, w->style, w->exStyle, w->menu != nullptr);
        return 0;
    }
    case WM_NCHITTEST:
        // The signed macros keep screen coordinates left of or above the origin negative.
        return HitTest(*w, POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)});
    case WM_CLOSE:
        DestroyWindow(hWnd);
        return 0;
    case WM_PAINT:
    {
        PAINTSTRUCT ps{};
        BeginPaint(hWnd, &ps);
        EndPaint(hWnd, &ps);
        return 0;
    }
    case WM_ERASEBKGND:
        return EraseBackground(hWnd, reinterpret_cast<HDC>(wParam));
    case WM_ACTIVATE:
        // A nonzero high word means the window is minimized, and then it does not take the focus.
        if (LOWORD(wParam) != WA_INACTIVE && HIWORD(wParam) == 0)
            SetFocusTo(hWnd);
        return 0;
    case WM_MOUSEACTIVATE:
        return MA_ACTIVATE;
    case WM_NCACTIVATE:
        return TRUE;
    case WM_SETTEXT:
        w->text = View(reinterpret_cast<LPCWSTR>(lParam));
        return TRUE;
    case WM_GETTEXT:
    {
        auto* out = reinterpret_cast<LPWSTR>(lParam);
        // A size of 0 must stop here, as wParam - 1 would wrap to a huge count.
        if (out == nullptr || wParam == 0)
            return 0;
        // "Hello" with a size of 4 stores "Hel" plus the terminator and returns 3.
        std::size_t n = std::min<std::size_t>(w->text.size(), wParam - 1);
        std::copy_n(w->text.begin(), n, out);
        out[n] = u'\0';
        return static_cast<LRESULT>(n);
    }
    case WM_GETTEXTLENGTH:
        return static_cast<LRESULT>(w->text.size());
    case WM_WINDOWPOSCHANGED:
    {
        auto* wp = reinterpret_cast<const WINDOWPOS*>(lParam);
        if (wp == nullptr)
            return 0;
        // WM_SIZE and WM_MOVE come from here, so a window that handles this message itself does
        // not get them by this route.
        if (!(wp->flags & SWP_NOSIZE))
            SendSize(hWnd, *w);
        // The WM_SIZE handler may have destroyed the window, so the record is fetched again before
        // its position is read.
        if (!(wp->flags & SWP_NOMOVE) && (w = Find(hWnd)) != nullptr)
            CallProc(
                hWnd, WM_MOVE, 0,
                MAKELPARAM(static_cast<WORD>(w->client.left), static_cast<WORD>(w->client.top)));
        return 0;
    }
    case WM_GETMINMAXINFO:
    case WM_QUERYNEWPALETTE:
    case WM_PALETTECHANGED:
    default:
        return 0;
    }
}

LRESULT WINAPI CallWindowProcW(WNDPROC lpPrevWndFunc, HWND hWnd, UINT Msg, WPARAM wParam,
                               LPARAM lParam)
{
    if (lpPrevWndFunc == nullptr)
        return 0;
    return lpPrevWndFunc(hWnd, Msg, wParam, lParam);
}
