/*
 * Starts and ends the program: InitInstance registers the window class, loads the picture and
 * creates the hidden frame, in that order, and ExitInstance removes the class again. A failed
 * registration or frame creation returns FALSE.
 */
#include "SplashApp.h"

#include "HostMessages.h"
#include "MainFrm.h"
#include "Settings.h"
#include "SplashWnd.h"
#include "resource.h"

namespace
{

constexpr UINT nMainWndClassStyle = CS_DBLCLKS;

BOOL s_bClassRegistered = FALSE;

} // namespace

CSplashApp theApp;

CSplashApp::CSplashApp()
    : CWinApp(nullptr), m_bInitialized(FALSE), m_hSplashBitmap(nullptr), m_pPalette(nullptr)
{
}

BOOL CSplashApp::InitInstance()
{
    // Must precede LoadFrame, because the frame's OnCreate already shows the splash.
    CSplashWnd::SetSplashEnabled(TRUE);

    WNDCLASS wndcls = {};
    wndcls.style = nMainWndClassStyle;
    wndcls.lpfnWndProc = ::DefWindowProcW;
    wndcls.hInstance = AfxGetInstanceHandle();
    wndcls.hIcon = LoadIcon(IDR_MAINFRAME);
    wndcls.hCursor = LoadStandardCursor(IDC_ARROW);
    // Win32 takes a system colour index plus one here, so that zero can mean no brush:
    // COLOR_WINDOW is 5, stored as 6.
    wndcls.hbrBackground = reinterpret_cast<HBRUSH>(static_cast<INT_PTR>(COLOR_WINDOW + 1));
    wndcls.lpszMenuName = nullptr;
    wndcls.lpszClassName = szMainWndClass;
    if (!AfxRegisterClass(&wndcls))
        return FALSE;

    // Set only after success, so ExitInstance never unregisters a class that this run did not
    // register.
    s_bClassRegistered = TRUE;
    m_bInitialized = TRUE;
    m_nCmdShow = SW_HIDE;

    // The picture has to be loaded before the frame is created, since creation brings up the
    // splash.
    const CString strSettingsPath = GetSettingsFilePath();
    // Whatever becomes of the picture, start-up goes on.
    LoadSplashPicture(strSettingsPath);

    CObject* pObject = CMainFrame::classCMainFrame.CreateObject();
    if (pObject == nullptr)
        return FALSE;
    auto* pFrame = static_cast<CMainFrame*>(pObject);
    if (!pFrame->LoadFrame(IDR_MAINFRAME, WS_OVERLAPPEDWINDOW | FWS_ADDTOTITLE))
        return FALSE;

    m_pMainWnd = pFrame;
    pFrame->ShowWindow(SW_HIDE);
    pFrame->UpdateWindow();
    return TRUE;
}

BOOL CSplashApp::PreTranslateMessage(MSG* pMsg)
{
    // The splash sees each message first; TRUE means it was consumed and is not dispatched.
    if (CSplashWnd::FilterAppMessage(pMsg))
        return TRUE;
    return CWinApp::PreTranslateMessage(pMsg);
}

int CSplashApp::ExitInstance()
{
    if (s_bClassRegistered)
        ::UnregisterClassW(szMainWndClass, AfxGetInstanceHandle());
    return CWinApp::ExitInstance();
}
