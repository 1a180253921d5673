// Device contexts tied to a window's painting and areas; each gives its context back on
// destruction.
#include "afxwin.h"

CRuntimeClass CPaintDC::classCPaintDC{"CPaintDC", sizeof(CPaintDC), 0xFFFF, nullptr,
                                      &CDC::classCDC};
CRuntimeClass CClientDC::classCClientDC{"CClientDC", sizeof(CClientDC), 0xFFFF, nullptr,
                                        &CDC::classCDC};
CRuntimeClass CWindowDC::classCWindowDC{"CWindowDC", sizeof(CWindowDC), 0xFFFF, nullptr,
                                        &CDC::classCDC};

CRuntimeClass* CPaintDC::GetRuntimeClass() const
{
    return &classCPaintDC;
}
CRuntimeClass* CClientDC::GetRuntimeClass() const
{
    return &classCClientDC;
}
CRuntimeClass* CWindowDC::GetRuntimeClass() const
{
    return &classCWindowDC;
}

// The window must not be null here, unlike for the two classes below. Its handle is copied, so the
// destructor does not need the CWnd.
CPaintDC::CPaintDC(CWnd* pWnd) : m_ps{}, m_hWnd(pWnd->m_hWnd)
{
    // BeginPaint also marks the update region as painted, so this class belongs in the handling of
    // WM_PAINT.
    Attach(::BeginPaint(m_hWnd, &m_ps));
}

CPaintDC::~CPaintDC()
{
    ::EndPaint(m_hWnd, &m_ps);
    // EndPaint has already released the context; detaching leaves the base class no handle to deal
    // with.
    Detach();
}

// Without a window the handle is null, for which GetDC returns the context of the screen.
CClientDC::CClientDC(CWnd* pWnd) : m_hWnd(pWnd != nullptr ? pWnd->m_hWnd : nullptr)
{
    Attach(::GetDC(m_hWnd));
}

CClientDC::~CClientDC()
{
    if (m_hDC != nullptr)
        ::ReleaseDC(m_hWnd, Detach());
}

CWindowDC::CWindowDC(CWnd* pWnd) : m_hWnd(pWnd != nullptr ? pWnd->m_hWnd : nullptr)
{
    // This context covers the whole window with its caption and borders, and its origin is the
    // window's upper left corner, not the client area's.
    Attach(::GetWindowDC(m_hWnd));
}

CWindowDC::~CWindowDC()
{
    if (m_hDC != nullptr)
        ::ReleaseDC(m_hWnd, Detach());
}
