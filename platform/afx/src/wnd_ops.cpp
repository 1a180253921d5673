// CWnd's thin wrappers over the window functions, and centring.
#include "afxwin.h"

#include <algorithm>

BOOL CWnd::ShowWindow(int nCmdShow)
{
    return ::ShowWindow(m_hWnd, nCmdShow);
}

void CWnd::UpdateWindow()
{
    ::UpdateWindow(m_hWnd);
}

namespace
{

LONG Width(const RECT& rc)
{
    return rc.right - rc.left;
}
LONG Height(const RECT& rc)
{
    return rc.bottom - rc.top;
}

// Centres extent within [lo, hi) and keeps it inside [areaLo, areaHi) where it fits.
LONG CentredStart(LONG lo, LONG hi, LONG extent, LONG areaLo, LONG areaHi)
{
    // The middle less half the extent, each rounded down on its own: a window of odd size sits
    // a pixel right of and below the exact centre, where hosts expect it.
    LONG start = (lo + hi) / 2 - extent / 2;
    if (start + extent > areaHi)
        start = areaHi - extent;
    // Applied last, so the near edge wins when the window is larger than the area: 1200 in 0 to
    // 1024 starts at -88, is pulled to -176, then ends at 0.
    return std::max(start, areaLo);
}

} // namespace

// Centres a child over its parent's client area, another window over its owner or the work area.
// rcArea is the bound to stay inside, rcCenter the rectangle to centre on; both must be in the
// coordinates SetWindowPos expects for that kind of window.
void CWnd::CenterWindow(CWnd* pAlternateOwner)
{
    const DWORD dwStyle = GetStyle();
    RECT rcArea{};
    RECT rcCenter{};
    if ((dwStyle & WS_CHILD) != 0)
    {
        // A child is placed in its parent's client coordinates, so the client rectangle, which
        // starts at 0,0, serves as both.
        const HWND hParent = ::GetParent(m_hWnd);
        ::GetClientRect(hParent, &rcArea);
        rcCenter = rcArea;
    }
    else
    {
        HWND hCenter =
            pAlternateOwner != nullptr ? pAlternateOwner->m_hWnd : ::GetWindow(m_hWnd, GW_OWNER);
        // A hidden or minimised owner gives no useful place to centre on, so the work area takes
        // over.
        if (hCenter != nullptr && (!::IsWindowVisible(hCenter) || ::IsIconic(hCenter)))
            hCenter = nullptr;
        ::SystemParametersInfoW(SPI_GETWORKAREA, 0, &rcArea, 0);
        if (hCenter != nullptr)
            ::GetWindowRect(hCenter, &rcCenter);
        else
            rcCenter = rcArea;
    }

    RECT rcWindow{};
    ::GetWindowRect(m_hWnd, &rcWindow);
    // Only the size is used: this rectangle is in screen coordinates, which would be wrong as a
    // child's position.
    const LONG cx = Width(rcWindow);
    const LONG cy = Height(rcWindow);
    const LONG x = CentredStart(rcCenter.left, rcCenter.right, cx, rcArea.left, rcArea.right);
    const LONG y = CentredStart(rcCenter.top, rcCenter.bottom, cy, rcArea.top, rcArea.bottom);
    ::SetWindowPos(m_hWnd, nullptr, x, y, -1, -1, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

BOOL CWnd::SetWindowPos(const CWnd* pWndInsertAfter, int x, int y, int cx, int cy, UINT nFlags)
{
    // Null is the same value as HWND_TOP, so without SWP_NOZORDER a null pWndInsertAfter puts the
    // window at the top.
    const HWND hInsertAfter = pWndInsertAfter != nullptr ? pWndInsertAfter->m_hWnd : nullptr;
    return ::SetWindowPos(m_hWnd, hInsertAfter, x, y, cx, cy, nFlags);
}

void CWnd::Invalidate(BOOL bErase)
{
    ::InvalidateRect(m_hWnd, nullptr, bErase);
}

void CWnd::InvalidateRect(LPCRECT lpRect, BOOL bErase)
{
    ::InvalidateRect(m_hWnd, lpRect, bErase);
}

void CWnd::GetClientRect(LPRECT lpRect) const
{
    ::GetClientRect(m_hWnd, lpRect);
}

void CWnd::GetWindowRect(LPRECT lpRect) const
{
    ::GetWindowRect(m_hWnd, lpRect);
}

DWORD CWnd::GetStyle() const
{
    return static_cast<DWORD>(::GetWindowLongPtrW(m_hWnd, GWL_STYLE));
}

DWORD CWnd::GetExStyle() const
{
    return static_cast<DWORD>(::GetWindowLongPtrW(m_hWnd, GWL_EXSTYLE));
}

UINT_PTR CWnd::SetTimer(UINT_PTR nIDEvent, UINT nElapse, TIMERPROC lpfnTimer)
{
    return ::SetTimer(m_hWnd, nIDEvent, nElapse, lpfnTimer);
}

BOOL CWnd::KillTimer(UINT_PTR nIDEvent)
{
    return ::KillTimer(m_hWnd, nIDEvent);
}

BOOL CWnd::PostMessage(UINT message, WPARAM wParam, LPARAM lParam)
{
    return ::PostMessageW(m_hWnd, message, wParam, lParam);
}

LRESULT CWnd::SendMessage(UINT message, WPARAM wParam, LPARAM lParam)
{
    return ::SendMessageW(m_hWnd, message, wParam, lParam);
}

CDC* CWnd::GetDC()
{
    // A DC taken here is to be given back through ReleaseDC on the same window, since that call
    // passes this m_hWnd.
    return CDC::FromHandle(::GetDC(m_hWnd));
}

int CWnd::ReleaseDC(CDC* pDC)
{
    if (pDC == nullptr)
        return 0;
    return ::ReleaseDC(m_hWnd, pDC->m_hDC);
}

BOOL CWnd::IsWindowVisible() const
{
    return ::IsWindowVisible(m_hWnd);
}

CWnd* CWnd::GetParent() const
{
    return CWnd::FromHandle(::GetParent(m_hWnd));
}

void CWnd::SetWindowText(LPCTSTR lpszString)
{
    ::SetWindowTextW(m_hWnd, lpszString);
}
