/*
 * Creates the splash window together with the frame, then forwards host messages and palette
 * changes to it. The splash is reached through CSplashWnd::s_pSplashWnd, which may be null, so
 * each handler that dereferences it tests it first.
 */
#include "MainFrm.h"

#include "HostMessages.h"
#include "SplashApp.h"
#include "SplashWnd.h"

#include <iterator>

namespace
{

constexpr DWORD dwMainFrameStyle = WS_MINIMIZE | WS_OVERLAPPEDWINDOW | FWS_ADDTOTITLE;

BOOL s_bInFramePaletteChange = FALSE;

} // namespace

CRuntimeClass CMainFrame::classCMainFrame{"CMainFrame", sizeof(CMainFrame), 0xFFFF,
                                          &AfxCreateObject<CMainFrame>, &CFrameWnd::classCFrameWnd};

CRuntimeClass* CMainFrame::GetRuntimeClass() const
{
    return &classCMainFrame;
}

const AFX_MSGMAP* CMainFrame::GetMessageMap() const
{
    return GetThisMessageMap();
}

const AFX_MSGMAP* CMainFrame::GetThisMessageMap()
{
    static const AFX_MSGMAP_ENTRY s_entries[] = {
        AfxOnMessage(WM_SPLASH_CONTROL, &CMainFrame::OnSplashControl),
        AfxOnMessage(WM_SPLASH_GETWINDOW, &CMainFrame::OnGetSplashWindow),
        AfxOnPaletteChanged(&CMainFrame::OnPaletteChanged),
        AfxOnQueryNewPalette(&CMainFrame::OnQueryNewPalette),
        AfxOnCreate(&CMainFrame::OnCreate),
        AfxOnClose(&CMainFrame::OnClose),
    };
    // Messages without an entry here go on to the map of CFrameWnd.
    static const AFX_MSGMAP s_map{&CFrameWnd::GetThisMessageMap, s_entries, std::size(s_entries)};
    return &s_map;
}

CMainFrame::CMainFrame() : m_bCloseOnTimer(TRUE) {}

CMainFrame::~CMainFrame() = default;

BOOL CMainFrame::PreCreateWindow(CREATESTRUCT& cs)
{
    cs.lpszClass = szMainWndClass;
    // Replaces the style given to LoadFrame, so WS_MINIMIZE applies although the caller did not
    // pass it.
    cs.style = dwMainFrameStyle;
    return CFrameWnd::PreCreateWindow(cs);
}

int CMainFrame::OnCreate(LPCREATESTRUCT lpCreateStruct)
{
    if (CFrameWnd::OnCreate(lpCreateStruct) == -1)
        return -1;

    // Reached only once the base has accepted the window; the -1 above makes creation fail before
    // any splash exists.
    CSplashWnd::ShowSplash(nullptr);
    return 0;
}

void CMainFrame::OnClose()
{
    // The splash goes first, while the frame is still intact; the base's close handling follows.
    if (CSplashWnd::s_pSplashWnd != nullptr)
        CSplashWnd::s_pSplashWnd->DismissSplash();
    CFrameWnd::OnClose();
}

LRESULT CMainFrame::OnSplashControl(WPARAM wParam, LPARAM /*lParam*/)
{
    // Zero leaves the splash up and only clears the timer flag; any other value closes it.
    // WM_CLOSE is posted, not sent, so the sender gets its answer before the splash handles the
    // close. The answer is 0 even when there is no splash.
    if (wParam == 0)
        m_bCloseOnTimer = FALSE;
    else if (CSplashWnd::s_pSplashWnd != nullptr)
        ::PostMessageW(CSplashWnd::s_pSplashWnd->m_hWnd, WM_CLOSE, 0, 0);
    return 0;
}

LRESULT CMainFrame::OnGetSplashWindow(WPARAM /*wParam*/, LPARAM /*lParam*/)
{
    if (CSplashWnd::s_pSplashWnd == nullptr)
        return 0;
    return reinterpret_cast<LRESULT>(CSplashWnd::s_pSplashWnd->m_hWnd);
}

void CMainFrame::OnPaletteChanged(CWnd* pFocusWnd)
{
    // The base handler goes in as a callback, leaving the moment of its call to
    // AnswerPaletteChanged.
    AnswerPaletteChanged(this, pFocusWnd, s_bInFramePaletteChange,
                         [this, pFocusWnd] { CFrameWnd::OnPaletteChanged(pFocusWnd); });
}

BOOL CMainFrame::OnQueryNewPalette()
{
    RealizeSplashPalette(this, PaletteRefresh::Repaint);
    return CFrameWnd::OnQueryNewPalette();
}
