/*
 * Runs a thread's message loop: PumpMessage fetches and dispatches one message, then Run frees the
 * temporary wrappers and calls OnIdle while the queue is empty. PreTranslateMessage lets the main
 * window take a message before it is dispatched. WM_QUIT ends the loop, and ExitInstance returns
 * its wParam, still held in m_msgCur, as the exit code.
 */
#include "afxwin.h"

#include "module_state.h"

CRuntimeClass CWinThread::classCWinThread{"CWinThread", sizeof(CWinThread), 0xFFFF, nullptr,
                                          &CCmdTarget::classCCmdTarget};

CRuntimeClass* CWinThread::GetRuntimeClass() const
{
    return &classCWinThread;
}

const AFX_MSGMAP* CWinThread::GetMessageMap() const
{
    return GetThisMessageMap();
}

const AFX_MSGMAP* CWinThread::GetThisMessageMap()
{
    static const AFX_MSGMAP s_map{&CCmdTarget::GetThisMessageMap, nullptr, 0};
    return &s_map;
}

CWinThread::CWinThread() : m_pMainWnd(nullptr), m_msgCur{} {}

BOOL CWinThread::InitInstance()
{
    return FALSE;
}

int CWinThread::Run()
{
    while (PumpMessage())
    {
        // The wrappers handed out while the message was handled are not needed any more.
        afx::detail::FreeTemporaryObjects();
        MSG msgNext{};
        // Idle work repeats with a rising count until a message waits or OnIdle returns FALSE, as
        // the base version does on its first call. PM_NOREMOVE leaves the message for PumpMessage.
        for (LONG lIdleCount = 0;
             !::PeekMessageW(&msgNext, nullptr, 0, 0, PM_NOREMOVE) && OnIdle(lIdleCount);
             ++lIdleCount)
        {
        }
    }
    afx::detail::FreeTemporaryObjects();
    return ExitInstance();
}

BOOL CWinThread::PreTranslateMessage(MSG* pMsg)
{
    if (m_pMainWnd != nullptr && m_pMainWnd->m_hWnd != nullptr)
        return m_pMainWnd->PreTranslateMessage(pMsg);
    return FALSE;
}

BOOL CWinThread::PumpMessage()
{
    const BOOL bResult = ::GetMessageW(&m_msgCur, nullptr, 0, 0);
    if (bResult == 0)
        return FALSE;
    // GetMessageW returns -1 on an error, which a plain truth test would take for a message.
    if (bResult == -1)
    {
        // No window filter is given, so this only happens when the queue itself fails.
        m_msgCur = MSG{};
        // A made-up quit message gives ExitInstance its value, so the exit code is -1.
        m_msgCur.message = WM_QUIT;
        m_msgCur.wParam = static_cast<WPARAM>(-1);
        return FALSE;
    }
    if (!PreTranslateMessage(&m_msgCur))
    {
        ::TranslateMessage(&m_msgCur);
        ::DispatchMessageW(&m_msgCur);
    }
    return TRUE;
}

BOOL CWinThread::OnIdle(LONG /*lCount*/)
{
    afx::detail::FreeTemporaryObjects();
    return FALSE;
}

int CWinThread::ExitInstance()
{
    return static_cast<int>(m_msgCur.wParam);
}
