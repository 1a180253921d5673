/*
 * Runs a single splash popup from creation to self-deletion, then has the main window close.
 * ShowSplash does nothing until SetSplashEnabled has turned it on; it calls Create, and OnCreate
 * centres the window and starts the timer while CreateEx is still running. A key or button press
 * seen by FilterAppMessage, or a timer tick, leads to DismissSplash. Destruction then passes
 * through OnDestroy, which releases the app's picture and palette, and PostNcDestroy, which
 * deletes the object; the destructor clears the shared pointer.
 */
#include "SplashWnd.h"

#include "MainFrm.h"
#include "Settings.h"
#include "SplashApp.h"
#include "resource.h"

#include <iterator>

namespace
{

constexpr UINT nDefaultInterval = 500;
constexpr DWORD dwHiddenWaitMs = 500;
constexpr UINT_PTR nSplashTimerID = 1;
constexpr int nIntervalChars = 16;
constexpr DWORD dwSplashStyle = WS_POPUP | WS_VISIBLE;
// No taskbar button: it would have neither title nor icon of its own.
constexpr DWORD dwSplashExStyle = WS_EX_TOOLWINDOW;
constexpr UINT nTopMostFlags = SWP_NOSIZE | SWP_NOMOVE | SWP_NOACTIVATE;

// Every key-down and mouse-button-down dismisses the splash, wherever it is aimed.
constexpr UINT s_dismissMessages[] = {
    WM_KEYDOWN,     WM_SYSKEYDOWN,    WM_LBUTTONDOWN,   WM_RBUTTONDOWN,
    WM_MBUTTONDOWN, WM_NCLBUTTONDOWN, WM_NCRBUTTONDOWN, WM_NCMBUTTONDOWN,
};

CSplashApp* GetSplashApp()
{
    return static_cast<CSplashApp*>(AfxGetApp());
}

} // namespace

CSplashWnd* CSplashWnd::s_pSplashWnd = nullptr;
BOOL CSplashWnd::s_bSplashEnabled = FALSE;
BOOL CSplashWnd::s_bInSplashPaletteChange = FALSE;

const AFX_MSGMAP* CSplashWnd::GetMessageMap() const
{
    return GetThisMessageMap();
}

const AFX_MSGMAP* CSplashWnd::GetThisMessageMap()
{
    static const AFX_MSGMAP_ENTRY s_entries[] = {
        AfxOnCreate(&CSplashWnd::OnCreate),
        AfxOnPaint(&CSplashWnd::OnPaint),
        AfxOnTimer(&CSplashWnd::OnTimer),
        AfxOnDestroy(&CSplashWnd::OnDestroy),
        AfxOnPaletteChanged(&CSplashWnd::OnPaletteChanged),
        AfxOnQueryNewPalette(&CSplashWnd::OnQueryNewPalette),
    };
    // Messages without an entry here go on to CWnd's map.
    static const AFX_MSGMAP s_map{&CWnd::GetThisMessageMap, s_entries, std::size(s_entries)};
    return &s_map;
}

CSplashWnd::CSplashWnd() : m_nTimerID(0) {}

CSplashWnd::~CSplashWnd()
{
    s_pSplashWnd = nullptr;
    m_bitmap.DeleteObject();
}

void CSplashWnd::SetSplashEnabled(BOOL bEnable)
{
    s_bSplashEnabled = bEnable;
}

void CSplashWnd::ShowSplash(CWnd* pParentWnd)
{
    if (!s_bSplashEnabled || s_pSplashWnd != nullptr)
        return;

    // The window deletes itself once destroyed (PostNcDestroy).
    s_pSplashWnd = new CSplashWnd;
    if (!s_pSplashWnd->Create(pParentWnd))
    {
        delete s_pSplashWnd;
        s_pSplashWnd = nullptr;
    }
    else
    {
        s_pSplashWnd->UpdateWindow();
    }
}

BOOL CSplashWnd::FilterAppMessage(MSG* pMsg)
{
    if (s_pSplashWnd == nullptr)
        return FALSE;

    for (UINT nMessage : s_dismissMessages)
    {
        if (pMsg->message == nMessage)
        {
            // This deletes the splash and clears s_pSplashWnd, so neither may be used afterwards.
            // Returning TRUE reports the message as handled.
            s_pSplashWnd->DismissSplash();
            return TRUE;
        }
    }
    return FALSE;
}

BOOL CSplashWnd::Create(CWnd* pParentWnd)
{
    // The built-in picture is loaded even when a file picture sets the size, so creation fails
    // without it either way.
    if (!m_bitmap.LoadBitmap(IDB_SPLASH))
        return FALSE;

    BITMAP bm = {};
    m_bitmap.GetBitmap(&bm);
    LONG nWidth = bm.bmWidth;
    LONG nHeight = bm.bmHeight;

    const CSplashApp* pApp = GetSplashApp();
    if (pApp->m_hSplashBitmap != nullptr)
    {
        // A top-down picture takes its real height, so it shows upright at its size.
        const SIZE size = FilePictureSize(pApp->m_bmi.bmiHeader);
        nWidth = size.cx;
        nHeight = size.cy;
    }

    const LPCTSTR lpszClass = AfxRegisterWndClass(0, AfxGetApp()->LoadStandardCursor(IDC_ARROW));
    const HWND hParent = pParentWnd != nullptr ? pParentWnd->GetSafeHwnd() : nullptr;
    const BOOL bCreated = CreateEx(dwSplashExStyle, lpszClass, nullptr, dwSplashStyle, 0, 0, nWidth,
                                   nHeight, hParent, nullptr);
    // OnCreate has already centred the window by now; the flags keep that place and size, and only
    // the z-order changes.
    if (bCreated)
        SetWindowPos(&CWnd::wndTopMost, 0, 0, 0, 0, nTopMostFlags);
    return bCreated;
}

void CSplashWnd::DismissSplash()
{
    // Hidden before the wait, so the picture disappears at once. The wait blocks this thread,
    // which handles no messages meanwhile.
    ShowWindow(SW_HIDE);
    ::Sleep(dwHiddenWaitMs);
    DestroyWindow();
    // This object is gone now; only the main window may be touched.
    if (CWnd* pMainWnd = AfxGetMainWnd())
        pMainWnd->UpdateWindow();
}

int CSplashWnd::OnCreate(LPCREATESTRUCT lpCreateStruct)
{
    if (CWnd::OnCreate(lpCreateStruct) == -1)
        return -1;

    CenterWindow();

    const CString strSettingsPath = GetSettingsFilePath();
    UINT nInterval = nDefaultInterval;
    if (GetSplashApp()->m_bInitialized)
    {
        TCHAR szInterval[nIntervalChars] = {};
        ::GetPrivateProfileStringW(szSettingsSection, _T("SplashWndTime"), _T("500"), szInterval,
                                   nIntervalChars, strSettingsPath);
        const int nValue = _wtoi(szInterval);
        // Text that does not start with a number reads as 0. Zero or less starts no timer, so the
        // splash stays up until something else dismisses it; "750" gives 750 ms.
        if (nValue <= 0)
            return 0;
        nInterval = static_cast<UINT>(nValue);
    }

    m_nTimerID = SetTimer(nSplashTimerID, nInterval, nullptr);
    return 0;
}

void CSplashWnd::OnTimer(UINT_PTR /*nIDEvent*/)
{
    // The timer repeats, so a tick that finds m_bCloseOnTimer unset does nothing and a later one
    // can still dismiss the splash. The cast requires the main window to be a CMainFrame.
    const auto* pFrame = static_cast<CMainFrame*>(AfxGetMainWnd());
    if (pFrame != nullptr && pFrame->m_bCloseOnTimer)
        DismissSplash();
}

void CSplashWnd::OnDestroy()
{
    if (m_nTimerID != 0)
        KillTimer(m_nTimerID);
    m_nTimerID = 0;

    // Posted, not sent, so the main window closes only after this destruction has finished.
    if (CWnd* pMainWnd = AfxGetMainWnd())
        pMainWnd->PostMessage(WM_CLOSE);

    CSplashApp* pApp = GetSplashApp();
    // The app owns these handles and outlives the window, so each is nulled once freed;
    // RealizeSplashPalette tests the palette before using it.
    if (pApp->m_hSplashBitmap != nullptr)
    {
        ::DeleteObject(pApp->m_hSplashBitmap);
        pApp->m_hSplashBitmap = nullptr;
    }
    if (pApp->m_pPalette != nullptr)
    {
        delete pApp->m_pPalette;
        pApp->m_pPalette = nullptr;
    }

    CWnd::OnDestroy();
}

void CSplashWnd::PostNcDestroy()
{
    // The object must therefore come from new, and no member may be touched after this.
    delete this;
}
