// CWnd's link to its window: attachment, creation through a CBT hook that subclasses the
// window from its first message on, the framework's window procedure and map dispatch.
#include "afxwin.h"

#include "module_state.h"

#include <iterator>

using afx::detail::State;

namespace
{

// The message being handled on this thread, for CWnd::Default.
struct CurrentMessage
{
    HWND hWnd = nullptr;
    UINT message = 0;
    WPARAM wParam = 0;
    LPARAM lParam = 0;
};

thread_local CurrentMessage t_current;

// The object whose window CreateEx is making, until the hook attaches it.
thread_local CWnd* t_pWndInit = nullptr;

// Makes a message current for one WndProc call and restores the outer one afterwards. Handlers can
// send messages that re-enter WndProc; without the restore, Default would then forward the inner
// message in place of the outer one.
class CurrentMessageScope
{
public:
    explicit CurrentMessageScope(const CurrentMessage& current) : m_saved(t_current)
    {
        t_current = current;
    }
    ~CurrentMessageScope() { t_current = m_saved; }
    CurrentMessageScope(const CurrentMessageScope&) = delete;
    CurrentMessageScope& operator=(const CurrentMessageScope&) = delete;

private:
    CurrentMessage m_saved;
};

HWND ConstantHwnd(LONG_PTR nValue)
{
    return reinterpret_cast<HWND>(nValue);
}

// Windows creates a thread's default IME window along with its first window; that creation
// also passes the hook and must not take the object meant for ours.
bool IsImeWindow(HWND hWnd)
{
    // Longer class names are cut to seven characters, which is still enough to tell them from
    // "IME".
    TCHAR szClass[8] = {};
    ::GetClassNameW(hWnd, szClass, static_cast<int>(std::size(szClass)));
    return CString(szClass).CompareNoCase(_T("IME")) == 0;
}

} // namespace

struct CWndInternals
{
    static LRESULT CALLBACK WndProc(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam);
    static LRESULT CALLBACK CbtHook(int nCode, WPARAM wParam, LPARAM lParam);
    static void Subclass(CWnd* pWnd, HWND hWnd);
    static void Unsubclass(CWnd* pWnd);
    // Detaches a window whose life is over; the main window's end ends the message loop.
    static void Release(CWnd* pWnd);
};

LRESULT CALLBACK CWndInternals::WndProc(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    // After Detach a window may still reach this procedure, when someone who subclassed it later
    // kept the address; with no object found, it gets default handling.
    CWnd* pWnd = CWnd::FromHandlePermanent(hWnd);
    if (pWnd == nullptr)
        return ::DefWindowProcW(hWnd, message, wParam, lParam);

    const CurrentMessageScope scope({hWnd, message, wParam, lParam});
    const LRESULT lResult = pWnd->WindowProc(message, wParam, lParam);
    // WM_NCDESTROY is the last message a window gets. The map is asked again because the handler
    // may have deleted or detached the object, and pWnd is only compared as an address until that
    // is settled. Release comes before PostNcDestroy, which may delete the object.
    if (message == WM_NCDESTROY && CWnd::FromHandlePermanent(hWnd) == pWnd)
    {
        Release(pWnd);
        pWnd->PostNcDestroy();
    }
    return lResult;
}

LRESULT CALLBACK CWndInternals::CbtHook(int nCode, WPARAM wParam, LPARAM lParam)
{
    if (nCode == HCBT_CREATEWND && t_pWndInit != nullptr &&
        !IsImeWindow(reinterpret_cast<HWND>(wParam)))
    {
        CWnd* pWnd = t_pWndInit;
        // Cleared before attaching, so that only the first window takes the object. Windows
        // created by its own WM_CREATE handler find null here and pass through.
        t_pWndInit = nullptr;
        Subclass(pWnd, reinterpret_cast<HWND>(wParam));
    }
    // The result of the other hooks is returned as it is, because a nonzero value here prevents
    // the window's creation.
    return ::CallNextHookEx(nullptr, nCode, wParam, lParam);
}

void CWndInternals::Subclass(CWnd* pWnd, HWND hWnd)
{
    // The handle is entered in the map before the procedure is replaced, as WndProc finds its
    // object there. The old procedure is kept so that DefWindowProc can still reach the window's
    // original behaviour.
    pWnd->Attach(hWnd);
    pWnd->m_pfnSuper = reinterpret_cast<WNDPROC>(::SetWindowLongPtrW(
        hWnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&CWndInternals::WndProc)));
}

void CWndInternals::Unsubclass(CWnd* pWnd)
{
    // Null when the object was only given a handle through Attach: that window's procedure was
    // never replaced.
    if (pWnd->m_pfnSuper == nullptr)
        return;
    // Only when nobody subclassed the window after us.
    if (::GetWindowLongPtrW(pWnd->m_hWnd, GWLP_WNDPROC) ==
        reinterpret_cast<LONG_PTR>(&CWndInternals::WndProc))
    {
        ::SetWindowLongPtrW(pWnd->m_hWnd, GWLP_WNDPROC,
                            reinterpret_cast<LONG_PTR>(pWnd->m_pfnSuper));
    }
    pWnd->m_pfnSuper = nullptr;
}

void CWndInternals::Release(CWnd* pWnd)
{
    pWnd->Detach();
    CWinApp* pApp = AfxGetApp();
    // Clearing the pointer keeps the message loop from offering messages to a window that has
    // ended. The 0 posted here becomes the exit code through ExitInstance.
    if (pApp != nullptr && pApp->m_pMainWnd == pWnd)
    {
        pApp->m_pMainWnd = nullptr;
        ::PostQuitMessage(0);
    }
}

namespace afx::detail
{

CWnd* WndFromWParam(WPARAM wParam)
{
    return CWnd::FromHandle(reinterpret_cast<HWND>(wParam));
}

} // namespace afx::detail

CRuntimeClass CWnd::classCWnd{"CWnd", sizeof(CWnd), 0xFFFF, &AfxCreateObject<CWnd>,
                              &CCmdTarget::classCCmdTarget};

CRuntimeClass* CWnd::GetRuntimeClass() const
{
    return &classCWnd;
}

const AFX_MSGMAP* CWnd::GetMessageMap() const
{
    return GetThisMessageMap();
}

const AFX_MSGMAP* CWnd::GetThisMessageMap()
{
    static const AFX_MSGMAP s_map{&CCmdTarget::GetThisMessageMap, nullptr, 0};
    return &s_map;
}

// Stand for the special handle values SetWindowPos accepts as a position in the Z order, not for
// real windows. They are not entered in the map, and as they are not permanent their destructor
// leaves the values alone.
const CWnd CWnd::wndTop{ConstantHwnd(0)};
const CWnd CWnd::wndBottom{ConstantHwnd(1)};
const CWnd CWnd::wndTopMost{ConstantHwnd(-1)};
const CWnd CWnd::wndNoTopMost{ConstantHwnd(-2)};

CWnd::CWnd() : m_hWnd(nullptr), m_pfnSuper(nullptr), m_bPermanent(false) {}

CWnd::CWnd(HWND hWndConstant) : m_hWnd(hWndConstant), m_pfnSuper(nullptr), m_bPermanent(false) {}

CWnd::~CWnd()
{
    if (!m_bPermanent)
        return;
    // Copied because Release clears m_hWnd. Detaching first means the messages sent by
    // DestroyWindow find no object, so they cannot reach one that is half destroyed, and
    // PostNcDestroy cannot delete it a second time.
    const HWND hWnd = m_hWnd;
    CWndInternals::Release(this);
    ::DestroyWindow(hWnd);
}

HWND CWnd::GetSafeHwnd() const
{
    return m_hWnd;
}

CWnd* CWnd::FromHandle(HWND hWnd)
{
    if (hWnd == nullptr)
        return nullptr;
    // A permanent object takes precedence, so callers get the real derived object; a plain CWnd is
    // made only for handles without one.
    if (CWnd* pWnd = FromHandlePermanent(hWnd))
        return pWnd;
    auto& temporaries = State().temporaryWnds;
    // An existing wrapper is reused, so repeated calls for one handle return the same pointer
    // until the temporaries are freed.
    auto& pTemporary = temporaries[hWnd];
    if (!pTemporary)
    {
        pTemporary = std::make_unique<CWnd>();
        // Set directly and not through Attach, so m_bPermanent stays false and the wrapper's end
        // does not destroy the window.
        pTemporary->m_hWnd = hWnd;
    }
    return pTemporary.get();
}

CWnd* CWnd::FromHandlePermanent(HWND hWnd)
{
    const auto& permanent = State().permanentWnds;
    const auto it = permanent.find(hWnd);
    return it != permanent.end() ? it->second : nullptr;
}

BOOL CWnd::Attach(HWND hWndNew)
{
    if (hWndNew == nullptr || m_hWnd != nullptr)
        return FALSE;
    // A handle has at most one permanent object: emplace keeps an existing entry, and this object
    // then stays unchanged. Attaching does not route messages here; that takes the replaced
    // procedure from Subclass.
    auto [it, bInserted] = State().permanentWnds.emplace(hWndNew, this);
    if (!bInserted)
        return FALSE;
    m_hWnd = hWndNew;
    m_bPermanent = true;
    return TRUE;
}

HWND CWnd::Detach()
{
    const HWND hWnd = m_hWnd;
    if (hWnd == nullptr)
        return nullptr;
    // Must run while m_hWnd is still set, since it needs the handle to put the old procedure back.
    CWndInternals::Unsubclass(this);
    if (m_bPermanent)
        State().permanentWnds.erase(hWnd);
    m_bPermanent = false;
    m_hWnd = nullptr;
    return hWnd;
}

BOOL CWnd::CreateEx(DWORD dwExStyle, LPCTSTR lpszClassName, LPCTSTR lpszWindowName, DWORD dwStyle,
                    int x, int y, int nWidth, int nHeight, HWND hWndParent, HMENU nIDorHMenu,
                    LPVOID lpParam)
{
    if (m_hWnd != nullptr)
        return FALSE;

    CREATESTRUCT cs{};
    cs.dwExStyle = dwExStyle;
    cs.lpszClass = lpszClassName;
    cs.lpszName = lpszWindowName;
    cs.style = static_cast<LONG>(dwStyle);
    cs.x = x;
    cs.y = y;
    cs.cx = nWidth;
    cs.cy = nHeight;
    cs.hwndParent = hWndParent;
    cs.hMenu = nIDorHMenu;
    cs.hInstance = AfxGetInstanceHandle();
    cs.lpCreateParams = lpParam;
    // A failure before the window exists leaves the object to its owner: no PostNcDestroy.
    if (!PreCreateWindow(cs))
        return FALSE;

    // Limited to the calling thread, so windows created by other threads do not pass through this
    // hook.
    const HHOOK hHook =
        ::SetWindowsHookExW(WH_CBT, &CWndInternals::CbtHook, nullptr, ::GetCurrentThreadId());
    if (hHook == nullptr)
        return FALSE;
    // Creation can nest, as a handler running inside CreateWindowExW may create windows of its
    // own. Restoring the old value also drops this object when creation failed before the hook
    // took it.
    CWnd* const pWndSaved = t_pWndInit;
    t_pWndInit = this;
    const HWND hWnd = ::CreateWindowExW(cs.dwExStyle, cs.lpszClass, cs.lpszName,
                                        static_cast<DWORD>(cs.style), cs.x, cs.y, cs.cx, cs.cy,
                                        cs.hwndParent, cs.hMenu, cs.hInstance, cs.lpCreateParams);
    t_pWndInit = pWndSaved;
    ::UnhookWindowsHookEx(hHook);
    // When the window was made and destroyed again inside the call, PostNcDestroy has run
    // and the object may be gone: nothing of it is touched here.
    return hWnd != nullptr;
}

BOOL CWnd::PreCreateWindow(CREATESTRUCT& /*cs*/)
{
    return TRUE;
}

// Does nothing, so a plain CWnd remains with its owner; a class that should end with its window
// overrides this and deletes itself, as CFrameWnd does.
void CWnd::PostNcDestroy() {}

BOOL CWnd::DestroyWindow()
{
    if (m_hWnd == nullptr)
        return FALSE;
    // WM_DESTROY and WM_NCDESTROY are handled before this call returns, so an object that deletes
    // itself in PostNcDestroy is gone by then.
    return ::DestroyWindow(m_hWnd);
}

BOOL CWnd::PreTranslateMessage(MSG* /*pMsg*/)
{
    return FALSE;
}

LRESULT CWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    // The handler may delete this object (a window destroying itself); nothing of it is
    // touched after a handled message.
    LRESULT lResult = 0;
    if (!OnWndMsg(message, wParam, lParam, &lResult))
        lResult = DefWindowProc(message, wParam, lParam);
    return lResult;
}

BOOL CWnd::OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult)
{
    // Without an entry *pResult is left untouched, and the FALSE returned makes WindowProc use the
    // default handling.
    const AFX_MSGMAP_ENTRY* pEntry = FindMessageEntry(message);
    if (pEntry == nullptr)
        return FALSE;
    const LRESULT lResult = pEntry->pfnInvoke(this, pEntry->pfn, wParam, lParam);
    if (pResult != nullptr)
        *pResult = lResult;
    return TRUE;
}

LRESULT CWnd::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    // For a subclassed control this is the control's own procedure, so a button still draws and
    // clicks. CallWindowProcW is needed because the stored value may be a special handle instead
    // of a plain address.
    if (m_pfnSuper != nullptr)
        return ::CallWindowProcW(m_pfnSuper, m_hWnd, message, wParam, lParam);
    return ::DefWindowProcW(m_hWnd, message, wParam, lParam);
}

LRESULT CWnd::Default()
{
    // Forwards the message as it arrived, so changes a handler makes to its own arguments have no
    // effect here. Meant for use while a message is being handled; otherwise the stored values are
    // zeros.
    return DefWindowProc(t_current.message, t_current.wParam, t_current.lParam);
}

// This and the following base handlers ignore their decoded arguments and forward the current
// message through Default, so overrides can call them for the standard behaviour. For WM_CREATE a
// result of -1 cancels the window.
int CWnd::OnCreate(LPCREATESTRUCT /*lpCreateStruct*/)
{
    return static_cast<int>(Default());
}
void CWnd::OnDestroy()
{
    Default();
}
void CWnd::OnNcDestroy()
{
    Default();
}
// The system's default answer to WM_CLOSE is to destroy the window.
void CWnd::OnClose()
{
    Default();
}
// Default painting validates the update region. An override that neither paints through CPaintDC
// nor calls this would keep receiving WM_PAINT.
void CWnd::OnPaint()
{
    Default();
}
void CWnd::OnTimer(UINT_PTR /*nIDEvent*/)
{
    Default();
}
void CWnd::OnPaletteChanged(CWnd* /*pFocusWnd*/)
{
    Default();
}
BOOL CWnd::OnQueryNewPalette()
{
    return static_cast<BOOL>(Default());
}
