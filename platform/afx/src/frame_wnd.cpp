/*
 * Implements a frame window that LoadFrame builds from one resource id, shared by its title, icon,
 * menu and accelerator table. Title and icon are stored first; CreateEx then calls back into
 * PreCreateWindow, which puts the icon into the window class, and menu and accelerators follow
 * once the window exists. The object lives as long as its window: OnClose destroys the window and
 * PostNcDestroy deletes the object, so it must be allocated with new.
 */
#include "afxwin.h"

#include "module_state.h"

#include <iterator>

using afx::detail::ResourceId;

CRuntimeClass CFrameWnd::classCFrameWnd{"CFrameWnd", sizeof(CFrameWnd), 0xFFFF,
                                        &AfxCreateObject<CFrameWnd>, &CWnd::classCWnd};

CRuntimeClass* CFrameWnd::GetRuntimeClass() const
{
    return &classCFrameWnd;
}

const AFX_MSGMAP* CFrameWnd::GetMessageMap() const
{
    return GetThisMessageMap();
}

const AFX_MSGMAP* CFrameWnd::GetThisMessageMap()
{
    static const AFX_MSGMAP_ENTRY s_entries[] = {
        AfxOnCreate(&CFrameWnd::OnCreate),
        AfxOnClose(&CFrameWnd::OnClose),
    };
    static const AFX_MSGMAP s_map{&CWnd::GetThisMessageMap, s_entries, std::size(s_entries)};
    return &s_map;
}

CFrameWnd::CFrameWnd()
    : m_bAutoMenuEnable(TRUE), m_hAccelTable(nullptr), m_nIDHelp(0), m_hIcon(nullptr)
{
}

CFrameWnd::~CFrameWnd()
{
    if (m_hAccelTable != nullptr)
        ::DestroyAcceleratorTable(m_hAccelTable);
}

BOOL CFrameWnd::LoadFrame(UINT nIDResource, DWORD dwDefaultStyle, CWnd* pParentWnd, void* pContext)
{
    const HINSTANCE hResource = AfxGetResourceHandle();
    m_nIDHelp = nIDResource;

    CString strFull;
    if (strFull.LoadString(nIDResource))
    {
        // Only the text before the first newline becomes the title: "Editor\nDoc" gives "Editor".
        const int nNewLine = strFull.Find(_T('\n'));
        m_strTitle = nNewLine < 0 ? strFull : strFull.Left(nNewLine);
    }
    // Must be set before CreateEx, because PreCreateWindow reads m_hIcon when it registers the
    // class.
    m_hIcon = ::LoadIconW(hResource, ResourceId(nIDResource));

    // The window may be destroyed, and this object with it, inside a failing CreateEx; so the
    // menu is given to the window only once it exists, and freed here otherwise.
    const HMENU hMenu = ::LoadMenuW(hResource, ResourceId(nIDResource));
    const HWND hWndParent = pParentWnd != nullptr ? pParentWnd->m_hWnd : nullptr;
    if (!CreateEx(0, nullptr, m_strTitle, dwDefaultStyle, CW_USEDEFAULT, CW_USEDEFAULT,
                  CW_USEDEFAULT, CW_USEDEFAULT, hWndParent, nullptr, pContext))
    {
        if (hMenu != nullptr)
            ::DestroyMenu(hMenu);
        return FALSE;
    }
    // Once set, the menu belongs to the window and is destroyed with it; if SetMenu fails, it is
    // still ours to free.
    if (hMenu != nullptr && !::SetMenu(m_hWnd, hMenu))
        ::DestroyMenu(hMenu);
    m_hAccelTable = ::LoadAcceleratorsW(hResource, ResourceId(nIDResource));
    return TRUE;
}

BOOL CFrameWnd::PreCreateWindow(CREATESTRUCT& cs)
{
    // A class name that is already filled in is kept; LoadFrame passes none, so its windows get
    // the class registered here.
    if (cs.lpszClass == nullptr)
    {
        cs.lpszClass = AfxRegisterWndClass(
            CS_DBLCLKS | CS_HREDRAW | CS_VREDRAW, ::LoadCursorW(nullptr, IDC_ARROW),
            reinterpret_cast<HBRUSH>(static_cast<INT_PTR>(COLOR_WINDOW + 1)), m_hIcon);
        if (cs.lpszClass == nullptr)
            return FALSE;
    }
    return TRUE;
}

BOOL CFrameWnd::PreTranslateMessage(MSG* pMsg)
{
    // With a table loaded, its answer for a keyboard message is final and CWnd's version is not
    // asked.
    if (pMsg->message >= WM_KEYFIRST && pMsg->message <= WM_KEYLAST && m_hAccelTable != nullptr &&
        m_hWnd != nullptr)
    {
        return ::TranslateAcceleratorW(m_hWnd, m_hAccelTable, pMsg) != 0;
    }
    return CWnd::PreTranslateMessage(pMsg);
}

void CFrameWnd::PostNcDestroy()
{
    // WndProc calls this after detaching the object, as its last use of it; nothing may touch the
    // object afterwards.
    delete this;
}

int CFrameWnd::OnCreate(LPCREATESTRUCT lpCreateStruct)
{
    return CWnd::OnCreate(lpCreateStruct) == -1 ? -1 : 0;
}

void CFrameWnd::OnClose()
{
    DestroyWindow();
}

void CFrameWnd::OnPaletteChanged(CWnd* pFocusWnd)
{
    CWnd::OnPaletteChanged(pFocusWnd);
}

BOOL CFrameWnd::OnQueryNewPalette()
{
    return CWnd::OnQueryNewPalette();
}
