// Window objects' lives: creation through the framework's hook, self-deleting windows,
// frames, and the insert-after constants.
#include "test_windows.h"

#include <gtest/gtest.h>

#include <iterator>

namespace
{

// Counts its PostNcDestroy calls and, when asked, deletes itself there.
class CLifeProbe : public CWnd
{
public:
    // Both references must name variables that outlive the object, as they are written during its
    // destruction. A create result of -1 makes creation fail from inside WM_CREATE.
    CLifeProbe(int& nPostNcDestroys, bool& bDeleted, bool bSelfDelete, int nCreateResult = 0)
        : m_nPostNcDestroys(nPostNcDestroys), m_bDeleted(bDeleted), m_bSelfDelete(bSelfDelete),
          m_nCreateResult(nCreateResult)
    {
    }
    ~CLifeProbe() override { m_bDeleted = true; }

    static const AFX_MSGMAP* GetThisMessageMap()
    {
        static const AFX_MSGMAP_ENTRY s_entries[] = {AfxOnCreate(&CLifeProbe::OnCreate)};
        static const AFX_MSGMAP s_map{&CWnd::GetThisMessageMap, s_entries, std::size(s_entries)};
        return &s_map;
    }
    const AFX_MSGMAP* GetMessageMap() const override { return GetThisMessageMap(); }

    bool m_bCreateSeen = false;

protected:
    int OnCreate(LPCREATESTRUCT)
    {
        m_bCreateSeen = true;
        // Returned without calling the base handler, so the test alone decides whether creation
        // succeeds.
        return m_nCreateResult;
    }
    void PostNcDestroy() override
    {
        // Counted before the deletion, since the reference is read from the object itself. Nothing
        // may touch a member after delete this.
        ++m_nPostNcDestroys;
        if (m_bSelfDelete)
            delete this;
    }

private:
    int& m_nPostNcDestroys;
    bool& m_bDeleted;
    // May be true only for an object made with new, because PostNcDestroy then deletes it.
    bool m_bSelfDelete;
    int m_nCreateResult;
};

// The fixed rectangle is what later checks calculate with: left 10, top 20, width 30 and height
// 40.
BOOL CreatePopup(CWnd& wnd, DWORD dwStyle = WS_POPUP)
{
    return wnd.CreateEx(0, afxtest::PlainClass(), nullptr, dwStyle, 10, 20, 30, 40, nullptr,
                        nullptr);
}

TEST(WindowLife, WmCreateReachesAWindowOfADefWindowProcClass)
{
    // Declared before the window object so that they are still alive when its destructor sets the
    // flag.
    int nPost = 0;
    bool bDeleted = false;
    CLifeProbe wnd(nPost, bDeleted, false);
    ASSERT_TRUE(CreatePopup(wnd));
    EXPECT_TRUE(wnd.m_bCreateSeen);
    RECT rc{};
    wnd.GetWindowRect(&rc);
    EXPECT_EQ(rc.left, 10);
    // Top 20 plus height 40.
    EXPECT_EQ(rc.bottom, 60);
    EXPECT_TRUE(wnd.DestroyWindow());
    EXPECT_EQ(nPost, 1);
}

TEST(WindowLife, SelfDeletingWindowIsGoneAfterDestroyWindow)
{
    struct Case
    {
        const char* name;
        bool bByClose; // WM_CLOSE without a handler destroys the window
    };
    for (const Case& c : {Case{"DestroyWindow", false}, Case{"WM_CLOSE", true}})
    {
        int nPost = 0;
        bool bDeleted = false;
        // Never deleted here: the window's end deletes the object. After that pWnd dangles, so the
        // checks use only the saved handle and the local variables.
        auto* pWnd = new CLifeProbe(nPost, bDeleted, true);
        ASSERT_TRUE(CreatePopup(*pWnd)) << c.name;
        const HWND hWnd = pWnd->m_hWnd;
        if (c.bByClose)
            ::SendMessageW(hWnd, WM_CLOSE, 0, 0);
        else
            pWnd->DestroyWindow();
        EXPECT_EQ(nPost, 1) << c.name;
        EXPECT_TRUE(bDeleted) << c.name;
        EXPECT_FALSE(::IsWindow(hWnd)) << c.name;
        EXPECT_EQ(CWnd::FromHandlePermanent(hWnd), nullptr) << c.name;
    }
}

TEST(WindowLife, CreateFailingInWmCreateEndsThroughPostNcDestroy)
{
    int nPost = 0;
    bool bDeleted = false;
    // The window exists and is attached when WM_CREATE refuses it, so the normal end of a window
    // follows and PostNcDestroy is called once. Self-deletion is off to keep the object readable;
    // with it on, the object would already be gone when CreateEx returned FALSE.
    CLifeProbe wnd(nPost, bDeleted, false, -1);
    EXPECT_FALSE(CreatePopup(wnd));
    EXPECT_TRUE(wnd.m_bCreateSeen);
    EXPECT_EQ(wnd.m_hWnd, nullptr);
    EXPECT_EQ(nPost, 1);
}

TEST(WindowLife, CreateFailingBeforeTheWindowLeavesTheObjectAlone)
{
    int nPost = 0;
    bool bDeleted = false;
    CLifeProbe wnd(nPost, bDeleted, false);
    // The class name is not registered, so Windows makes no window and sends no messages.
    // PostNcDestroy is not called in this case, and even a self-deleting object would remain with
    // its owner.
    EXPECT_FALSE(
        wnd.CreateEx(0, _T("AfxTestNoSuchClass"), nullptr, WS_POPUP, 0, 0, 1, 1, nullptr, nullptr));
    EXPECT_EQ(wnd.m_hWnd, nullptr);
    EXPECT_EQ(nPost, 0);
    EXPECT_FALSE(bDeleted);
}

TEST(WindowLife, DestroyingTheObjectDestroysItsWindow)
{
    // Kept outside the block to ask about the window after its object is destroyed.
    HWND hWnd = nullptr;
    {
        CWnd wnd;
        ASSERT_TRUE(CreatePopup(wnd));
        hWnd = wnd.m_hWnd;
    }
    EXPECT_FALSE(::IsWindow(hWnd));
    EXPECT_EQ(CWnd::FromHandlePermanent(hWnd), nullptr);
}

TEST(WindowLife, NestedCreationAttachesEachWindowToItsObject)
{
    class COuter : public CWnd
    {
    public:
        static const AFX_MSGMAP* GetThisMessageMap()
        {
            static const AFX_MSGMAP_ENTRY s_entries[] = {AfxOnCreate(&COuter::OnCreate)};
            static const AFX_MSGMAP s_map{&CWnd::GetThisMessageMap, s_entries,
                                          std::size(s_entries)};
            return &s_map;
        }
        const AFX_MSGMAP* GetMessageMap() const override { return GetThisMessageMap(); }
        CWnd m_inner;

    protected:
        // The inner window is created while the outer CreateEx is still running. The creation hook
        // must be finished with the outer object by then, or the new handle would go to the wrong
        // one; the permanent lookups at the end check both pairs. If the inner creation fails, -1
        // makes the outer one fail too.
        int OnCreate(LPCREATESTRUCT) { return CreatePopup(m_inner) ? 0 : -1; }
    };

    COuter outer;
    ASSERT_TRUE(CreatePopup(outer));
    ASSERT_NE(outer.m_inner.m_hWnd, nullptr);
    EXPECT_NE(outer.m_inner.m_hWnd, outer.m_hWnd);
    EXPECT_EQ(CWnd::FromHandlePermanent(outer.m_hWnd), &outer);
    EXPECT_EQ(CWnd::FromHandlePermanent(outer.m_inner.m_hWnd), &outer.m_inner);
}

TEST(WindowPlacement, TopMostAndCentredOnTheWorkArea)
{
    CWnd wnd;
    ASSERT_TRUE(CreatePopup(wnd));
    // The constant takes the place of a window to insert after. The four zeros are ignored because
    // the flags keep position and size.
    EXPECT_TRUE(
        wnd.SetWindowPos(&CWnd::wndTopMost, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOMOVE | SWP_NOACTIVATE));
    EXPECT_NE(wnd.GetExStyle() & WS_EX_TOPMOST, 0u);

    wnd.CenterWindow();
    RECT rcArea{};
    ::SystemParametersInfoW(SPI_GETWORKAREA, 0, &rcArea, 0);
    RECT rc{};
    wnd.GetWindowRect(&rc);
    // Half of the space left over by the 30-pixel width goes to the left. On a work area from 0 to
    // 1024 that is (1024 - 30) / 2 = 497.
    EXPECT_EQ(rc.left, rcArea.left + (rcArea.right - rcArea.left - 30) / 2);
    EXPECT_EQ(rc.top, rcArea.top + (rcArea.bottom - rcArea.top - 40) / 2);
    EXPECT_EQ(rc.right - rc.left, 30);
}

TEST(WindowPlacement, CentringRoundsOddSizesAndKeepsTheWindowOnTheWorkArea)
{
    RECT rcArea{};
    ASSERT_TRUE(::SystemParametersInfoW(SPI_GETWORKAREA, 0, &rcArea, 0));
    const LONG cxArea = rcArea.right - rcArea.left;
    const LONG cyArea = rcArea.bottom - rcArea.top;
    // Uses both edges and not just the width, so the middle is also right for a work area that
    // does not start at zero, as beside a docked taskbar.
    const LONG xMid = (rcArea.left + rcArea.right) / 2;
    const LONG yMid = (rcArea.top + rcArea.bottom) / 2;
    struct Case
    {
        LONG cx, cy;
        POINT expected;
    };
    // On a work area of 1920 by 1040 from the origin the middle is 960, 520, so the first row
    // expects 945, 500, with 15 pixels left of the middle and 16 right of it. The last row is too
    // large in width only, which shows that each axis is held to the area separately.
    const Case cases[] = {
        // The middle less half the size rounded down: the odd pixel lies right and below.
        {31, 41, {xMid - 15, yMid - 20}},
        // Larger than the work area: its top-left corner stays on it.
        {cxArea + 101, cyArea + 51, {rcArea.left, rcArea.top}},
        {cxArea + 1, 41, {rcArea.left, yMid - 20}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(::testing::Message() << c.cx << " x " << c.cy);
        CWnd wnd;
        ASSERT_TRUE(CreatePopup(wnd));
        // CreatePopup has a fixed size, so each case is resized afterwards. The null window is
        // ignored because of SWP_NOZORDER.
        ASSERT_TRUE(wnd.SetWindowPos(nullptr, 0, 0, c.cx, c.cy, SWP_NOMOVE | SWP_NOZORDER));
        wnd.CenterWindow();
        RECT rc{};
        wnd.GetWindowRect(&rc);
        EXPECT_EQ(rc.left, c.expected.x);
        EXPECT_EQ(rc.top, c.expected.y);
        // Centring may only move the window, even one that does not fit.
        EXPECT_EQ(rc.right - rc.left, c.cx);
        EXPECT_EQ(rc.bottom - rc.top, c.cy);
        wnd.DestroyWindow();
    }
}

// Adds nothing but a deletion flag, so the behaviour under test is that of CFrameWnd itself.
class CProbeFrame : public CFrameWnd
{
public:
    explicit CProbeFrame(bool& bDeleted) : m_bDeleted(bDeleted) {}
    ~CProbeFrame() override { m_bDeleted = true; }

private:
    bool& m_bDeleted;
};

TEST(FrameWnd, LoadFrameWithoutResourcesMakesADefaultClassWindow)
{
    bool bDeleted = false;
    auto* pFrame = new CProbeFrame(bDeleted);
    // No string, menu or accelerators exist under this id.
    ASSERT_TRUE(pFrame->LoadFrame(0x7F00, WS_OVERLAPPEDWINDOW | FWS_ADDTOTITLE));
    // Saved because closing the window also deletes the frame that holds the handle.
    const HWND hWnd = pFrame->m_hWnd;
    EXPECT_TRUE(pFrame->m_strTitle.IsEmpty());
    // A missing accelerator table leaves the handle null and does not make LoadFrame fail.
    EXPECT_EQ(pFrame->m_hAccelTable, nullptr);
    EXPECT_NE(pFrame->GetStyle() & WS_CAPTION, 0u);

    // The frame closes by destroying itself.
    ::SendMessageW(hWnd, WM_CLOSE, 0, 0);
    EXPECT_TRUE(bDeleted);
    EXPECT_FALSE(::IsWindow(hWnd));
}

TEST(FrameWnd, PreCreateWindowRefusalMakesNoWindow)
{
    class CRefusingFrame : public CFrameWnd
    {
    public:
        // FALSE stops creation before Windows is asked for a window.
        BOOL PreCreateWindow(CREATESTRUCT&) override { return FALSE; }
    };
    // Can live on the stack because no window is ever made. A frame whose window was created
    // deletes itself when that window ends, so the other frames here come from new.
    CRefusingFrame frame;
    EXPECT_FALSE(frame.LoadFrame(0x7F00));
    EXPECT_EQ(frame.m_hWnd, nullptr);
}

} // namespace

namespace
{

constexpr UINT kProgramFrameId = 128; // the program's title string, menu and accelerators
constexpr UINT kNextPaneCommand = 0xE150;

// Records the last command identifier, so that an accelerator's effect can be read from a member.
class CCommandFrame : public CFrameWnd
{
public:
    static const AFX_MSGMAP* GetThisMessageMap()
    {
        static const AFX_MSGMAP_ENTRY s_entries[] = {
            AfxOnMessage(WM_COMMAND, &CCommandFrame::OnCommand),
        };
        static const AFX_MSGMAP s_map{&CFrameWnd::GetThisMessageMap, s_entries,
                                      std::size(s_entries)};
        return &s_map;
    }
    const AFX_MSGMAP* GetMessageMap() const override { return GetThisMessageMap(); }

    UINT m_nLastCommand = 0;

protected:
    LRESULT OnCommand(WPARAM wParam, LPARAM)
    {
        // The identifier is in the low word. The high word is 1 when the command comes from an
        // accelerator, so the whole wParam would not compare equal.
        m_nLastCommand = LOWORD(wParam);
        return 0;
    }
};

TEST(FrameWnd, LoadFrameTakesTitleMenuAndAcceleratorsFromOneId)
{
    CString strProbe;
    // The string serves as a sign that the resources are present. Without them the test is skipped
    // and does not fail.
    if (!strProbe.LoadString(kProgramFrameId))
        GTEST_SKIP() << "the program's resources are not linked into this test executable";

    auto* pFrame = new CCommandFrame;
    ASSERT_TRUE(pFrame->LoadFrame(kProgramFrameId));
    EXPECT_TRUE(pFrame->m_strTitle == _T("SplashWnd"));
    EXPECT_NE(::GetMenu(pFrame->m_hWnd), nullptr);
    ASSERT_NE(pFrame->m_hAccelTable, nullptr);

    // A key press built by hand and passed straight to the filter, with no queue involved. The
    // accelerator table turns it into a WM_COMMAND that is sent, not posted, so the command is
    // already recorded when PreTranslateMessage returns.
    MSG msg{};
    msg.hwnd = pFrame->m_hWnd;
    msg.message = WM_KEYDOWN;
    msg.wParam = VK_F6;
    EXPECT_TRUE(pFrame->PreTranslateMessage(&msg));
    EXPECT_EQ(pFrame->m_nLastCommand, kNextPaneCommand);

    // No accelerator matches this key, so FALSE leaves the message for normal dispatch.
    msg.wParam = 'Q';
    EXPECT_FALSE(pFrame->PreTranslateMessage(&msg));
    // Also deletes the frame, so pFrame must not be used afterwards.
    pFrame->DestroyWindow();
}

} // namespace

namespace
{

TEST(WindowClasses, GeneratedClassesAreRegisteredOncePerAttributeSet)
{
    const HCURSOR hArrow = ::LoadCursorW(nullptr, IDC_ARROW);
    const LPCTSTR lpszFirst = AfxRegisterWndClass(0, hArrow);
    ASSERT_NE(lpszFirst, nullptr);
    // Compares pointers, not text: the same attributes must give back the very same name, which
    // stays valid across calls.
    EXPECT_EQ(AfxRegisterWndClass(0, hArrow), lpszFirst);

    const LPCTSTR lpszOther = AfxRegisterWndClass(CS_DBLCLKS, hArrow);
    ASSERT_NE(lpszOther, nullptr);
    // Wrapped in a CString to compare the text, since two different pointers could still hold
    // equal names.
    EXPECT_FALSE(CString(lpszOther) == lpszFirst);

    WNDCLASS wc{};
    // Asks Windows for the class, to show that the attributes reached the registration and not
    // only the name.
    ASSERT_TRUE(::GetClassInfoW(AfxGetInstanceHandle(), lpszOther, &wc));
    EXPECT_EQ(wc.style, static_cast<UINT>(CS_DBLCLKS));
    EXPECT_EQ(wc.hCursor, hArrow);
}

TEST(WindowClasses, RegisteringAnExistingClassSucceeds)
{
    WNDCLASS wc{};
    wc.lpfnWndProc = ::DefWindowProcW;
    wc.hInstance = AfxGetInstanceHandle();
    wc.lpszClassName = _T("AfxTestTwiceRegistered");
    EXPECT_TRUE(AfxRegisterClass(&wc));
    // Windows refuses to register the same name twice, so this TRUE means that AfxRegisterClass
    // accepts a class that already exists.
    EXPECT_TRUE(AfxRegisterClass(&wc));
    // Removes the class again so that a repeated run in the same process starts without it.
    EXPECT_TRUE(::UnregisterClassW(wc.lpszClassName, wc.hInstance));
}

} // namespace
