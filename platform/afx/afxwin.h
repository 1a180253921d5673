// Framework windowing: message maps, the application and thread objects, windows, frames,
// device contexts and GDI object wrappers.
#pragma once

#include "afx.h"

#include <concepts>
#include <cstddef>
#include <cstring>

class CCmdTarget;
class CWnd;
class CWinApp;

inline constexpr DWORD FWS_ADDTOTITLE = 0x00008000;
inline constexpr DWORD FWS_PREFIXTITLE = 0x00040000;
inline constexpr DWORD FWS_SNAPTOBARS = 0x00020000;

// Message maps --------------------------------------------------------------------------------

// A handler as stored in a map: the bytes of a pointer to member function, which the entry's
// invoker turns back into its real type.
struct AFX_PMSG
{
    alignas(void*) unsigned char bytes[3 * sizeof(void*)];
};
using AFX_PMSG_INVOKER = LRESULT (*)(CCmdTarget* pTarget, const AFX_PMSG& pfn, WPARAM wParam,
                                     LPARAM lParam);

struct AFX_MSGMAP_ENTRY
{
    UINT nMessage;
    AFX_PMSG pfn;
    AFX_PMSG_INVOKER pfnInvoke;
};

struct AFX_MSGMAP
{
    const AFX_MSGMAP* (*pfnGetBaseMap)();
    const AFX_MSGMAP_ENTRY* lpEntries;
    size_t nCount;
};

namespace afx::detail
{

template <class T>
concept MapTarget = std::derived_from<T, CCmdTarget>;

template <class Pfn> AFX_PMSG Erase(Pfn pfn)
{
    static_assert(sizeof(Pfn) <= sizeof(AFX_PMSG::bytes));
    AFX_PMSG stored{};
    std::memcpy(stored.bytes, &pfn, sizeof(pfn));
    return stored;
}

template <class Pfn> Pfn Restore(const AFX_PMSG& stored)
{
    Pfn pfn;
    std::memcpy(&pfn, stored.bytes, sizeof(pfn));
    return pfn;
}

CWnd* WndFromWParam(WPARAM wParam);

} // namespace afx::detail

template <afx::detail::MapTarget T> AFX_MSGMAP_ENTRY AfxOnCreate(int (T::*pfn)(LPCREATESTRUCT))
{
    using Pfn = decltype(pfn);
    return {WM_CREATE, afx::detail::Erase(pfn),
            [](CCmdTarget* p, const AFX_PMSG& f, WPARAM, LPARAM lp)
            {
                const Pfn h = afx::detail::Restore<Pfn>(f);
                return static_cast<LRESULT>(
                    (static_cast<T*>(p)->*h)(reinterpret_cast<LPCREATESTRUCT>(lp)));
            }};
}

namespace afx::detail
{

template <MapTarget T> AFX_MSGMAP_ENTRY VoidEntry(UINT nMessage, void (T::*pfn)())
{
    using Pfn = decltype(pfn);
    return {nMessage, Erase(pfn),
            [](CCmdTarget* p, const AFX_PMSG& f, WPARAM, LPARAM) -> LRESULT
            {
                (static_cast<T*>(p)->*Restore<Pfn>(f))();
                return 0;
            }};
}

} // namespace afx::detail

template <afx::detail::MapTarget T> AFX_MSGMAP_ENTRY AfxOnDestroy(void (T::*pfn)())
{
    return afx::detail::VoidEntry(WM_DESTROY, pfn);
}

template <afx::detail::MapTarget T> AFX_MSGMAP_ENTRY AfxOnNcDestroy(void (T::*pfn)())
{
    return afx::detail::VoidEntry(WM_NCDESTROY, pfn);
}

template <afx::detail::MapTarget T> AFX_MSGMAP_ENTRY AfxOnClose(void (T::*pfn)())
{
    return afx::detail::VoidEntry(WM_CLOSE, pfn);
}

template <afx::detail::MapTarget T> AFX_MSGMAP_ENTRY AfxOnPaint(void (T::*pfn)())
{
    return afx::detail::VoidEntry(WM_PAINT, pfn);
}

template <afx::detail::MapTarget T> AFX_MSGMAP_ENTRY AfxOnTimer(void (T::*pfn)(UINT_PTR))
{
    using Pfn = decltype(pfn);
    return {WM_TIMER, afx::detail::Erase(pfn),
            [](CCmdTarget* p, const AFX_PMSG& f, WPARAM wp, LPARAM) -> LRESULT
            {
                (static_cast<T*>(p)->*afx::detail::Restore<Pfn>(f))(static_cast<UINT_PTR>(wp));
                return 0;
            }};
}

// The focus window in wParam reaches the handler as a CWnd (temporary when not attached).
template <afx::detail::MapTarget T> AFX_MSGMAP_ENTRY AfxOnPaletteChanged(void (T::*pfn)(CWnd*))
{
    using Pfn = decltype(pfn);
    return {WM_PALETTECHANGED, afx::detail::Erase(pfn),
            [](CCmdTarget* p, const AFX_PMSG& f, WPARAM wp, LPARAM) -> LRESULT
            {
                (static_cast<T*>(p)->*afx::detail::Restore<Pfn>(f))(afx::detail::WndFromWParam(wp));
                return 0;
            }};
}

template <afx::detail::MapTarget T> AFX_MSGMAP_ENTRY AfxOnQueryNewPalette(BOOL (T::*pfn)())
{
    using Pfn = decltype(pfn);
    return {WM_QUERYNEWPALETTE, afx::detail::Erase(pfn),
            [](CCmdTarget* p, const AFX_PMSG& f, WPARAM, LPARAM) -> LRESULT
            { return (static_cast<T*>(p)->*afx::detail::Restore<Pfn>(f))(); }};
}

// Any message, typically a registered or WM_USER-based one; the result goes to the sender.
template <afx::detail::MapTarget T>
AFX_MSGMAP_ENTRY AfxOnMessage(UINT nMessage, LRESULT (T::*pfn)(WPARAM, LPARAM))
{
    using Pfn = decltype(pfn);
    return {nMessage, afx::detail::Erase(pfn),
            [](CCmdTarget* p, const AFX_PMSG& f, WPARAM wp, LPARAM lp) -> LRESULT
            { return (static_cast<T*>(p)->*afx::detail::Restore<Pfn>(f))(wp, lp); }};
}

// Command targets and threads -------------------------------------------------------------

class CCmdTarget : public CObject
{
public:
    CRuntimeClass* GetRuntimeClass() const override;
    static CRuntimeClass classCCmdTarget;

    virtual const AFX_MSGMAP* GetMessageMap() const;
    static const AFX_MSGMAP* GetThisMessageMap();

    // The entry for nMessage in this object's map or its bases' maps, or null.
    const AFX_MSGMAP_ENTRY* FindMessageEntry(UINT nMessage) const;
};

class CWinThread : public CCmdTarget
{
public:
    CWinThread();

    CRuntimeClass* GetRuntimeClass() const override;
    static CRuntimeClass classCWinThread;
    const AFX_MSGMAP* GetMessageMap() const override;
    static const AFX_MSGMAP* GetThisMessageMap();

    virtual BOOL InitInstance();
    // The message loop; returns ExitInstance() once WM_QUIT arrives.
    virtual int Run();
    // TRUE consumes the message: it is neither translated nor dispatched.
    virtual BOOL PreTranslateMessage(MSG* pMsg);
    // Gets one message and dispatches it; FALSE on WM_QUIT.
    virtual BOOL PumpMessage();
    // TRUE asks for more idle time.
    virtual BOOL OnIdle(LONG lCount);
    // The exit code: the wParam of the WM_QUIT that ended the loop.
    virtual int ExitInstance();

    CWnd* m_pMainWnd;
    MSG m_msgCur;
};

class CWinApp : public CWinThread
{
public:
    // The one application object; AfxGetApp() returns it.
    explicit CWinApp(LPCTSTR lpszAppName = nullptr);
    ~CWinApp() override;

    CRuntimeClass* GetRuntimeClass() const override;
    static CRuntimeClass classCWinApp;
    const AFX_MSGMAP* GetMessageMap() const override;
    static const AFX_MSGMAP* GetThisMessageMap();

    BOOL InitInstance() override;
    int ExitInstance() override;

    HCURSOR LoadStandardCursor(LPCTSTR lpszCursorName) const;
    HCURSOR LoadCursor(UINT nIDResource) const;
    HICON LoadStandardIcon(LPCTSTR lpszIconName) const;
    HICON LoadIcon(UINT nIDResource) const;

    HINSTANCE m_hInstance;
    int m_nCmdShow;
    LPCTSTR m_pszAppName;

private:
    friend int AfxWinMain(HINSTANCE, HINSTANCE, LPTSTR, int);
    CString m_strAppName;
};

CWinApp* AfxGetApp();
CWnd* AfxGetMainWnd();
HINSTANCE AfxGetInstanceHandle();
HINSTANCE AfxGetResourceHandle();

// TRUE when the class is registered now or was already.
BOOL AfxRegisterClass(WNDCLASS* lpWndClass);
// The name of a class with these attributes and DefWindowProcW as its procedure, registered
// on first use and reused after; null when it cannot be registered.
LPCTSTR AfxRegisterWndClass(UINT nClassStyle, HCURSOR hCursor = nullptr,
                            HBRUSH hbrBackground = nullptr, HICON hIcon = nullptr);

// InitInstance, then the message loop; the process's entry point calls it.
int AfxWinMain(HINSTANCE hInstance, HINSTANCE hPrevInstance, LPTSTR lpCmdLine, int nCmdShow);

// Windows ---------------------------------------------------------------------------------

class CDC;

class CWnd : public CCmdTarget
{
public:
    CWnd();
    // Destroys a window that is still attached.
    ~CWnd() override;

    CRuntimeClass* GetRuntimeClass() const override;
    static CRuntimeClass classCWnd;
    const AFX_MSGMAP* GetMessageMap() const override;
    static const AFX_MSGMAP* GetThisMessageMap();

    HWND m_hWnd;

    operator HWND() const { return m_hWnd; }
    // The window's handle, null before it is created or once it is gone. Calling it on a null
    // pointer is undefined, so callers test the pointer first.
    HWND GetSafeHwnd() const;
    // The attached object, or a temporary one the framework frees at idle time; null for null.
    static CWnd* FromHandle(HWND hWnd);
    // The attached object, or null.
    static CWnd* FromHandlePermanent(HWND hWnd);

    BOOL Attach(HWND hWndNew);
    HWND Detach();

    // Insert-after values for SetWindowPos.
    static const CWnd wndTop;
    static const CWnd wndBottom;
    static const CWnd wndTopMost;
    static const CWnd wndNoTopMost;

    // The window is attached to this object and subclassed from its first message on.
    virtual BOOL CreateEx(DWORD dwExStyle, LPCTSTR lpszClassName, LPCTSTR lpszWindowName,
                          DWORD dwStyle, int x, int y, int nWidth, int nHeight, HWND hWndParent,
                          HMENU nIDorHMenu, LPVOID lpParam = nullptr);
    virtual BOOL PreCreateWindow(CREATESTRUCT& cs);
    // Called once the window is gone and detached; may delete the object.
    virtual void PostNcDestroy();
    virtual BOOL DestroyWindow();

    virtual BOOL PreTranslateMessage(MSG* pMsg);
    virtual LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam);
    // TRUE when the message map handled the message; *pResult then holds the answer.
    virtual BOOL OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult);
    // The window's own class procedure (the one replaced by subclassing).
    virtual LRESULT DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam);
    // The message being handled, to DefWindowProc.
    LRESULT Default();

    BOOL ShowWindow(int nCmdShow);
    void UpdateWindow();
    // Centres on the owner (or pAlternateOwner) when visible, else on the work area.
    void CenterWindow(CWnd* pAlternateOwner = nullptr);
    BOOL SetWindowPos(const CWnd* pWndInsertAfter, int x, int y, int cx, int cy, UINT nFlags);
    void Invalidate(BOOL bErase = TRUE);
    void InvalidateRect(LPCRECT lpRect, BOOL bErase = TRUE);
    void GetClientRect(LPRECT lpRect) const;
    void GetWindowRect(LPRECT lpRect) const;
    DWORD GetStyle() const;
    DWORD GetExStyle() const;
    UINT_PTR SetTimer(UINT_PTR nIDEvent, UINT nElapse, TIMERPROC lpfnTimer = nullptr);
    BOOL KillTimer(UINT_PTR nIDEvent);
    BOOL PostMessage(UINT message, WPARAM wParam = 0, LPARAM lParam = 0);
    LRESULT SendMessage(UINT message, WPARAM wParam = 0, LPARAM lParam = 0);
    // A temporary CDC for the client area; give it back with ReleaseDC.
    CDC* GetDC();
    int ReleaseDC(CDC* pDC);
    BOOL IsWindowVisible() const;
    CWnd* GetParent() const;
    void SetWindowText(LPCTSTR lpszString);

    // Handlers with default processing.
    int OnCreate(LPCREATESTRUCT lpCreateStruct);
    void OnDestroy();
    void OnNcDestroy();
    void OnClose();
    void OnPaint();
    void OnTimer(UINT_PTR nIDEvent);
    void OnPaletteChanged(CWnd* pFocusWnd);
    BOOL OnQueryNewPalette();

private:
    explicit CWnd(HWND hWndConstant);
    friend struct CWndInternals;

    WNDPROC m_pfnSuper;
    bool m_bPermanent;
};

class CFrameWnd : public CWnd
{
public:
    CFrameWnd();
    ~CFrameWnd() override;

    CRuntimeClass* GetRuntimeClass() const override;
    static CRuntimeClass classCFrameWnd;
    const AFX_MSGMAP* GetMessageMap() const override;
    static const AFX_MSGMAP* GetThisMessageMap();

    // Title from string nIDResource (up to its first '\n'), menu, accelerators and icon of the
    // same id; FALSE when the window is not made.
    virtual BOOL LoadFrame(UINT nIDResource,
                           DWORD dwDefaultStyle = WS_OVERLAPPEDWINDOW | FWS_ADDTOTITLE,
                           CWnd* pParentWnd = nullptr, void* pContext = nullptr);

    // Gives the frame a default class when none is set.
    BOOL PreCreateWindow(CREATESTRUCT& cs) override;
    // Runs the accelerator table.
    BOOL PreTranslateMessage(MSG* pMsg) override;
    // Frames own themselves: deletes this.
    void PostNcDestroy() override;

    int OnCreate(LPCREATESTRUCT lpCreateStruct);
    void OnClose();
    void OnPaletteChanged(CWnd* pFocusWnd);
    BOOL OnQueryNewPalette();

    BOOL m_bAutoMenuEnable;
    HACCEL m_hAccelTable;
    CString m_strTitle;
    UINT m_nIDHelp;

protected:
    HICON m_hIcon; // of the frame's resource id, for its default class
};

// GDI objects -------------------------------------------------------------------------------

class CGdiObject : public CObject
{
public:
    CGdiObject() : m_hObject(nullptr) {}
    // Deletes the object it holds.
    ~CGdiObject() override;

    CRuntimeClass* GetRuntimeClass() const override;
    static CRuntimeClass classCGdiObject;

    HGDIOBJ m_hObject;

    HGDIOBJ GetSafeHandle() const;
    operator HGDIOBJ() const { return m_hObject; }
    // A temporary wrapper that the framework frees at idle time; null for null.
    static CGdiObject* FromHandle(HGDIOBJ hObject);

    BOOL Attach(HGDIOBJ hObject);
    HGDIOBJ Detach();
    BOOL DeleteObject();
    int GetObject(int nCount, LPVOID lpObject) const;
};

class CBitmap : public CGdiObject
{
public:
    CRuntimeClass* GetRuntimeClass() const override;
    static CRuntimeClass classCBitmap;

    static CBitmap* FromHandle(HBITMAP hBitmap);
    operator HBITMAP() const { return static_cast<HBITMAP>(m_hObject); }

    BOOL LoadBitmap(UINT nIDResource);
    BOOL LoadBitmap(LPCTSTR lpszResourceName);
    BOOL CreateCompatibleBitmap(CDC* pDC, int nWidth, int nHeight);
    int GetBitmap(BITMAP* pBitMap);
};

class CPalette : public CGdiObject
{
public:
    CRuntimeClass* GetRuntimeClass() const override;
    static CRuntimeClass classCPalette;

    static CPalette* FromHandle(HPALETTE hPalette);
    operator HPALETTE() const { return static_cast<HPALETTE>(m_hObject); }

    BOOL CreatePalette(LPLOGPALETTE lpLogPalette);
    int GetEntryCount();
};

class CBrush : public CGdiObject
{
public:
    CRuntimeClass* GetRuntimeClass() const override;
    static CRuntimeClass classCBrush;

    static CBrush* FromHandle(HBRUSH hBrush);
    operator HBRUSH() const { return static_cast<HBRUSH>(m_hObject); }

    BOOL CreateSolidBrush(COLORREF crColor);
};

// Device contexts ---------------------------------------------------------------------------

class CDC : public CObject
{
public:
    CDC() : m_hDC(nullptr), m_hAttribDC(nullptr) {}
    // Deletes a context it still holds.
    ~CDC() override;

    CRuntimeClass* GetRuntimeClass() const override;
    static CRuntimeClass classCDC;

    HDC m_hDC;
    HDC m_hAttribDC;

    operator HDC() const { return m_hDC; }
    HDC GetSafeHdc() const;
    // A temporary wrapper that the framework frees at idle time; null for null.
    static CDC* FromHandle(HDC hDC);

    BOOL Attach(HDC hDC);
    HDC Detach();
    BOOL CreateCompatibleDC(CDC* pDC);
    BOOL DeleteDC();

    // The object previously selected (temporary wrappers), null on failure.
    CGdiObject* SelectObject(CGdiObject* pObject);
    CBitmap* SelectObject(CBitmap* pBitmap);
    CBrush* SelectObject(CBrush* pBrush);
    HGDIOBJ SelectObject(HGDIOBJ hObject);
    CPalette* SelectPalette(CPalette* pPalette, BOOL bForceBackground);
    UINT RealizePalette();
    void UpdateColors();

    BOOL BitBlt(int x, int y, int nWidth, int nHeight, CDC* pSrcDC, int xSrc, int ySrc,
                DWORD dwRop);
    BOOL StretchBlt(int x, int y, int nWidth, int nHeight, CDC* pSrcDC, int xSrc, int ySrc,
                    int nSrcWidth, int nSrcHeight, DWORD dwRop);
    int SetStretchBltMode(int nStretchMode);
    int GetStretchBltMode() const;
    int GetDeviceCaps(int nIndex) const;
};

// Painting in a window's WM_PAINT: BeginPaint on construction, EndPaint on destruction.
class CPaintDC : public CDC
{
public:
    explicit CPaintDC(CWnd* pWnd);
    ~CPaintDC() override;

    CRuntimeClass* GetRuntimeClass() const override;
    static CRuntimeClass classCPaintDC;
    CPaintDC(const CPaintDC&) = delete;
    CPaintDC& operator=(const CPaintDC&) = delete;

    PAINTSTRUCT m_ps;

protected:
    HWND m_hWnd;
};

// A window's client area (the screen's for null): GetDC, then ReleaseDC on destruction.
class CClientDC : public CDC
{
public:
    explicit CClientDC(CWnd* pWnd);
    ~CClientDC() override;

    CRuntimeClass* GetRuntimeClass() const override;
    static CRuntimeClass classCClientDC;
    CClientDC(const CClientDC&) = delete;
    CClientDC& operator=(const CClientDC&) = delete;

protected:
    HWND m_hWnd;
};

// A window's whole area: GetWindowDC, then ReleaseDC on destruction.
class CWindowDC : public CDC
{
public:
    explicit CWindowDC(CWnd* pWnd);
    ~CWindowDC() override;

    CRuntimeClass* GetRuntimeClass() const override;
    static CRuntimeClass classCWindowDC;
    CWindowDC(const CWindowDC&) = delete;
    CWindowDC& operator=(const CWindowDC&) = delete;

protected:
    HWND m_hWnd;
};
