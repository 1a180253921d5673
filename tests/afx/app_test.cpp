// The application object: AfxGetApp, the message loop and its end, PreTranslateMessage.
#include "test_windows.h"

#include <gtest/gtest.h>

#include <iterator>

namespace
{

// Runs a real application object through its start, message loop and exit, with a frame window
// that counts the messages reaching its handlers. CTestApp creates the frame in InitInstance and
// gives it pointers to counters in the application, so the totals can be read after the frame has
// deleted itself. PreTranslateMessage counts the same two messages before dispatch, and comparing
// both sides shows which ones it held back. In the test that closes the main window, InitInstance
// has to come before Run, because the end of that window is what stops the loop.
constexpr UINT kConsumed = WM_USER + 10;
constexpr UINT kDelivered = WM_USER + 11;

class CCountingFrame : public CFrameWnd
{
public:
    // The flag belongs to the caller and must outlive the frame, as the destructor writes to it.
    explicit CCountingFrame(bool& bDeleted) : m_bDeleted(bDeleted) {}
    ~CCountingFrame() override { m_bDeleted = true; }
    int* m_pConsumedSeen = nullptr;
    int* m_pDeliveredSeen = nullptr;

    static const AFX_MSGMAP* GetThisMessageMap()
    {
        static const AFX_MSGMAP_ENTRY s_entries[] = {
            AfxOnMessage(kConsumed, &CCountingFrame::OnConsumed),
            AfxOnMessage(kDelivered, &CCountingFrame::OnDelivered),
        };
        static const AFX_MSGMAP s_map{&CFrameWnd::GetThisMessageMap, s_entries,
                                      std::size(s_entries)};
        return &s_map;
    }
    const AFX_MSGMAP* GetMessageMap() const override { return GetThisMessageMap(); }

protected:
    LRESULT OnConsumed(WPARAM, LPARAM)
    {
        // The pointer is null until InitInstance sets it, which happens before LoadFrame creates
        // the window.
        ++*m_pConsumedSeen;
        return 0;
    }
    LRESULT OnDelivered(WPARAM, LPARAM)
    {
        ++*m_pDeliveredSeen;
        return 0;
    }

private:
    bool& m_bDeleted;
};

class CTestApp : public CWinApp
{
public:
    explicit CTestApp(BOOL bInitResult = TRUE) : m_bInitResult(bInitResult) {}

    BOOL InitInstance() override
    {
        // Allocated with new and not deleted here, because a frame deletes itself once its window
        // is destroyed.
        m_pFrame = new CCountingFrame(m_bFrameDeleted);
        m_pFrame->m_pConsumedSeen = &m_nConsumedSeen;
        m_pFrame->m_pDeliveredSeen = &m_nDeliveredSeen;
        if (!m_pFrame->LoadFrame(0x7F01))
            return FALSE;
        // Set even when the result is FALSE, so a refused start still has a main window to
        // destroy.
        m_pMainWnd = m_pFrame;
        return m_bInitResult;
    }

    BOOL PreTranslateMessage(MSG* pMsg) override
    {
        if (pMsg->message == kConsumed)
        {
            ++m_nConsumed;
            // TRUE tells the loop to skip dispatch, which is why OnConsumed is never reached.
            return TRUE;
        }
        if (pMsg->message == kDelivered)
            ++m_nDelivered;
        return CWinApp::PreTranslateMessage(pMsg);
    }

    int ExitInstance() override
    {
        ++m_nExits;
        // The added 1000 proves that the exit code went through this override: quit code 0 comes
        // out as 1000.
        return CWinApp::ExitInstance() + 1000;
    }

    BOOL m_bInitResult;
    CCountingFrame* m_pFrame = nullptr;
    bool m_bFrameDeleted = false;
    int m_nConsumed = 0;
    int m_nDelivered = 0;
    int m_nExits = 0;
    int m_nConsumedSeen = 0;
    int m_nDeliveredSeen = 0;
};

TEST(WinApp, TheApplicationObjectIsRecorded)
{
    EXPECT_EQ(AfxGetApp(), nullptr);
    {
        CTestApp app;
        EXPECT_EQ(AfxGetApp(), &app);
        EXPECT_EQ(AfxGetMainWnd(), nullptr);
        EXPECT_NE(AfxGetInstanceHandle(), nullptr);
    }
    EXPECT_EQ(AfxGetApp(), nullptr);
}

TEST(WinApp, DestroyingTheMainWindowEndsRun)
{
    CTestApp app;
    ASSERT_TRUE(app.InitInstance());
    // Copied now, since the frame object no longer exists once Run returns.
    const HWND hFrame = app.m_pFrame->m_hWnd;
    EXPECT_EQ(AfxGetMainWnd(), app.m_pFrame);

    ::PostMessageW(hFrame, kConsumed, 0, 0);
    ::PostMessageW(hFrame, kDelivered, 0, 0);
    ::PostMessageW(hFrame, WM_CLOSE, 0, 0);
    // ExitInstance gets the WM_QUIT code (0) from CWinThread.
    EXPECT_EQ(app.Run(), 1000);

    EXPECT_TRUE(app.m_bFrameDeleted);
    EXPECT_FALSE(::IsWindow(hFrame));
    EXPECT_EQ(app.m_pMainWnd, nullptr);
    EXPECT_EQ(app.m_nConsumed, 1);
    EXPECT_EQ(app.m_nDelivered, 1);
    EXPECT_EQ(app.m_nConsumedSeen, 0);
    EXPECT_EQ(app.m_nDeliveredSeen, 1);
    EXPECT_EQ(app.m_nExits, 1);
}

TEST(WinApp, AfxWinMainEndsAFailedStartWithoutTheLoop)
{
    CTestApp app(FALSE);
    TCHAR szCmdLine[] = _T("");
    EXPECT_EQ(AfxWinMain(AfxGetInstanceHandle(), nullptr, szCmdLine, SW_HIDE), 1000);
    EXPECT_EQ(app.m_nCmdShow, SW_HIDE);
    EXPECT_NE(app.m_pszAppName, nullptr);
    EXPECT_EQ(app.m_nExits, 1);
    // The main window was destroyed, which also leaves its WM_QUIT behind.
    EXPECT_TRUE(app.m_bFrameDeleted);
    EXPECT_TRUE(afxtest::TakeQuit());
}

TEST(WinApp, QuitCodeBecomesTheExitCode)
{
    // The quit message is already queued when Run starts, so no window is needed to end the loop,
    // and the plain ExitInstance passes the 3 on unchanged.
    CWinApp app;
    ::PostQuitMessage(3);
    EXPECT_EQ(app.Run(), 3);
}

} // namespace
