/*
 * Connects the application object with the program's start: constructing a CWinApp registers it in
 * the shared state, where AfxWinMain finds it, fills in its start values and runs it. The object
 * must therefore exist before AfxWinMain is entered, as a global does. InitInstance decides the
 * path: TRUE leads to the message loop in Run, FALSE straight to ExitInstance.
 */
#include "afxwin.h"

#include "afxres.h"
#include "module_state.h"

using afx::detail::State;

CRuntimeClass CWinApp::classCWinApp{"CWinApp", sizeof(CWinApp), 0xFFFF, nullptr,
                                    &CWinThread::classCWinThread};

CRuntimeClass* CWinApp::GetRuntimeClass() const
{
    return &classCWinApp;
}

const AFX_MSGMAP* CWinApp::GetMessageMap() const
{
    return GetThisMessageMap();
}

const AFX_MSGMAP* CWinApp::GetThisMessageMap()
{
    static const AFX_MSGMAP s_map{&CWinThread::GetThisMessageMap, nullptr, 0};
    return &s_map;
}

CWinApp::CWinApp(LPCTSTR lpszAppName)
    : m_hInstance(nullptr), m_nCmdShow(SW_SHOWNORMAL), m_pszAppName(nullptr),
      m_strAppName(lpszAppName)
{
    // Left null when no name is given, which tells AfxWinMain to choose one. Otherwise it refers
    // to the text of m_strAppName, so changing that string means setting the pointer again.
    if (lpszAppName != nullptr)
        m_pszAppName = m_strAppName;
    State().pApp = this;
}

CWinApp::~CWinApp()
{
    // Only the registered object clears the entry, so the end of an earlier one does not
    // unregister a later one.
    afx::detail::ModuleState& state = State();
    if (state.pApp == this)
        state.pApp = nullptr;
}

BOOL CWinApp::InitInstance()
{
    return TRUE;
}

int CWinApp::ExitInstance()
{
    return CWinThread::ExitInstance();
}

HCURSOR CWinApp::LoadStandardCursor(LPCTSTR lpszCursorName) const
{
    return ::LoadCursorW(nullptr, lpszCursorName);
}

HCURSOR CWinApp::LoadCursor(UINT nIDResource) const
{
    return ::LoadCursorW(AfxGetResourceHandle(), afx::detail::ResourceId(nIDResource));
}

HICON CWinApp::LoadStandardIcon(LPCTSTR lpszIconName) const
{
    return ::LoadIconW(nullptr, lpszIconName);
}

HICON CWinApp::LoadIcon(UINT nIDResource) const
{
    return ::LoadIconW(AfxGetResourceHandle(), afx::detail::ResourceId(nIDResource));
}

CWinApp* AfxGetApp()
{
    return State().pApp;
}

CWnd* AfxGetMainWnd()
{
    CWinApp* pApp = AfxGetApp();
    return pApp != nullptr ? pApp->m_pMainWnd : nullptr;
}

HINSTANCE AfxGetInstanceHandle()
{
    // Before AfxWinMain has stored its handle, for instance in constructors of globals, the
    // executable's module is looked up and remembered.
    afx::detail::ModuleState& state = State();
    if (state.hInstance == nullptr)
        state.hInstance = ::GetModuleHandleW(nullptr);
    return state.hInstance;
}

HINSTANCE AfxGetResourceHandle()
{
    return AfxGetInstanceHandle();
}

namespace
{

// The application's name when it gave none: its title string, else the executable's name.
CString DefaultAppName()
{
    CString strName;
    if (strName.LoadString(AFX_IDS_APP_TITLE))
        return strName;

    TCHAR szPath[MAX_PATH] = {};
    ::GetModuleFileNameW(nullptr, szPath, MAX_PATH);
    strName = szPath;
    // Without a separator ReverseFind gives -1, and adding 1 keeps the whole text.
    // C:\Tools\Edit.exe becomes Edit.exe here and Edit below.
    strName = strName.Mid(strName.ReverseFind(chAfxPathSeparator) + 1);
    const int nDot = strName.ReverseFind(_T('.'));
    // A dot in first place does not start an extension: ".exe" is kept rather than cut to an empty
    // name.
    return nDot > 0 ? strName.Left(nDot) : strName;
}

} // namespace

int AfxWinMain(HINSTANCE hInstance, HINSTANCE /*hPrevInstance*/, LPTSTR /*lpCmdLine*/, int nCmdShow)
{
    CWinApp* pApp = AfxGetApp();
    if (pApp == nullptr)
        return -1;

    State().hInstance = hInstance;
    pApp->m_hInstance = hInstance;
    pApp->m_nCmdShow = nCmdShow;
    if (pApp->m_pszAppName == nullptr)
    {
        pApp->m_strAppName = DefaultAppName();
        pApp->m_pszAppName = pApp->m_strAppName;
    }

    int nResult = 0;
    if (!pApp->InitInstance())
    {
        // InitInstance may have made its window before failing, and no message loop will run to
        // close it.
        if (pApp->m_pMainWnd != nullptr)
            pApp->m_pMainWnd->DestroyWindow();
        nResult = pApp->ExitInstance();
    }
    else
    {
        nResult = pApp->Run();
    }
    // Run has already done this on its path; here it also covers the failed start and wrappers
    // made during ExitInstance.
    afx::detail::FreeTemporaryObjects();
    return nResult;
}
