// Message-map dispatch: cracked arguments, results, base maps, default processing.
#include "test_windows.h"

#include <gtest/gtest.h>

#include <iterator>

namespace
{

using afxtest::kOriginalAnswer;
using afxtest::kOriginalProbe;

// These values lie below WM_APP, so ProbeClassProc would answer any of them with kOriginalAnswer
// if no map handled them. A different result therefore proves that a handler ran.
constexpr UINT kBaseOnly = WM_USER + 1;
constexpr UINT kOverridden = WM_USER + 2;
constexpr UINT kCallsDefault = WM_USER + 3;

// The middle link of the map chain, between CWnd and CProbe. It shares one message with the
// derived class and keeps one to itself.
class CBaseProbe : public CWnd
{
public:
    static const AFX_MSGMAP* GetThisMessageMap()
    {
        static const AFX_MSGMAP_ENTRY s_entries[] = {
            AfxOnMessage(kBaseOnly, &CBaseProbe::OnBaseOnly),
            AfxOnMessage(kOverridden, &CBaseProbe::OnOverridden),
        };
        // The link names the base's function and not its table, so each table is built on first
        // use and no start-up order matters.
        static const AFX_MSGMAP s_map{&CWnd::GetThisMessageMap, s_entries, std::size(s_entries)};
        return &s_map;
    }
    // Dispatch starts from this virtual, so a class that adds entries must override it; otherwise
    // the search would begin at its base and miss them.
    const AFX_MSGMAP* GetMessageMap() const override { return GetThisMessageMap(); }

protected:
    LRESULT OnBaseOnly(WPARAM wParam, LPARAM lParam)
    {
        // The arguments get different weights so that a swap would show: 3 and 4 give 304, while 4
        // and 3 would give 403.
        return static_cast<LRESULT>(wParam) * 100 + lParam;
    }
    // Not virtual, so a result of 2 for this message can only come from the order in which the
    // maps are searched.
    LRESULT OnOverridden(WPARAM, LPARAM) { return 1; }
};

class CProbe : public CBaseProbe
{
public:
    static const AFX_MSGMAP* GetThisMessageMap()
    {
        static const AFX_MSGMAP_ENTRY s_entries[] = {
            AfxOnCreate(&CProbe::OnCreate),
            AfxOnTimer(&CProbe::OnTimer),
            AfxOnPaletteChanged(&CProbe::OnPaletteChanged),
            AfxOnQueryNewPalette(&CProbe::OnQueryNewPalette),
            AfxOnClose(&CProbe::OnClose),
            AfxOnDestroy(&CProbe::OnDestroy),
            AfxOnMessage(kOverridden, &CProbe::OnOverridden),
            AfxOnMessage(kCallsDefault, &CProbe::OnCallsDefault),
        };
        // Must name the direct base. Linking to CWnd instead would skip OnBaseOnly, and kBaseOnly
        // would fall through to the class procedure.
        static const AFX_MSGMAP s_map{&CBaseProbe::GetThisMessageMap, s_entries,
                                      std::size(s_entries)};
        return &s_map;
    }
    const AFX_MSGMAP* GetMessageMap() const override { return GetThisMessageMap(); }

    HWND m_hWndSeenInCreate = nullptr;
    CString m_strCreateName;
    UINT_PTR m_nTimerSeen = 0;
    CWnd* m_pFocusSeen = nullptr;
    int m_nCloses = 0;
    int m_nDestroys = 0;

protected:
    int OnCreate(LPCREATESTRUCT lpcs)
    {
        // Records whether the handle is already attached while WM_CREATE is still being handled.
        m_hWndSeenInCreate = m_hWnd;
        m_strCreateName = lpcs->lpszName;
        // The result decides whether creation goes on: -1 would make Windows destroy the new
        // window.
        return CWnd::OnCreate(lpcs);
    }
    void OnTimer(UINT_PTR nIDEvent) { m_nTimerSeen = nIDEvent; }
    void OnPaletteChanged(CWnd* pFocusWnd) { m_pFocusSeen = pFocusWnd; }
    // Returns 7 and not TRUE, to show that the handler's value travels back unchanged.
    BOOL OnQueryNewPalette() { return 7; }
    // Calls neither the base nor Default, so the message ends here and the window survives.
    void OnClose() { ++m_nCloses; }
    void OnDestroy() { ++m_nDestroys; }
    LRESULT OnOverridden(WPARAM, LPARAM) { return 2; }
    // Default takes no arguments because it works on the message being handled. Adding 1 tells
    // this path, 0x5151, from an unhandled message, 0x5150.
    LRESULT OnCallsDefault(WPARAM, LPARAM) { return Default() + 1; }
};

class MessageMapTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_wnd.CreateEx(0, afxtest::ProbeClass(), _T("probe"), WS_POPUP, 0, 0, 20, 10,
                                   nullptr, nullptr));
    }

    // Each test gets a fresh fixture, so the counters start at zero and no test sees another's
    // window.
    CProbe m_wnd;
};

TEST_F(MessageMapTest, CreationAttachesTheWindowBeforeWmCreate)
{
    EXPECT_NE(m_wnd.m_hWnd, nullptr);
    EXPECT_EQ(m_wnd.m_hWndSeenInCreate, m_wnd.m_hWnd);
    EXPECT_TRUE(m_wnd.m_strCreateName == _T("probe"));
    EXPECT_EQ(CWnd::FromHandlePermanent(m_wnd.m_hWnd), &m_wnd);
    // FromHandle prefers the attached object and returns it here instead of a temporary wrapper.
    EXPECT_EQ(CWnd::FromHandle(m_wnd.m_hWnd), &m_wnd);
}

TEST_F(MessageMapTest, ResultsComeFromTheNearestMap)
{
    struct Case
    {
        UINT nMessage;
        WPARAM wParam;
        LPARAM lParam;
        LRESULT lExpected;
    };
    const Case cases[] = {
        {kBaseOnly, 3, 4, 304},                     // base map, arguments passed through
        {kOverridden, 0, 0, 2},                     // the derived map wins
        {kCallsDefault, 0, 0, kOriginalAnswer + 1}, // Default() reaches the class procedure
        {kOriginalProbe, 0, 0, kOriginalAnswer},    // unhandled: the class procedure
        {WM_QUERYNEWPALETTE, 0, 0, 7},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(m_wnd.SendMessage(c.nMessage, c.wParam, c.lParam), c.lExpected)
            << "message " << c.nMessage;
    }
}

TEST_F(MessageMapTest, ArgumentsAreCracked)
{
    m_wnd.SendMessage(WM_TIMER, 42);
    EXPECT_EQ(m_wnd.m_nTimerSeen, 42u);

    m_wnd.SendMessage(WM_PALETTECHANGED, reinterpret_cast<WPARAM>(m_wnd.m_hWnd));
    EXPECT_EQ(m_wnd.m_pFocusSeen, &m_wnd);

    // Created directly through Win32, so no CWnd is attached to it. The handler must then receive
    // a temporary wrapper, and the permanent lookup stays null.
    const HWND hForeign = ::CreateWindowExW(0, afxtest::PlainClass(), nullptr, WS_POPUP, 0, 0, 1, 1,
                                            nullptr, nullptr, AfxGetInstanceHandle(), nullptr);
    ASSERT_NE(hForeign, nullptr);
    m_wnd.SendMessage(WM_PALETTECHANGED, reinterpret_cast<WPARAM>(hForeign));
    ASSERT_NE(m_wnd.m_pFocusSeen, nullptr);
    EXPECT_EQ(m_wnd.m_pFocusSeen->m_hWnd, hForeign);
    EXPECT_EQ(CWnd::FromHandlePermanent(hForeign), nullptr);
    ::DestroyWindow(hForeign);

    // A zero handle must reach the handler as a null pointer. The member held a wrapper before, so
    // null also proves that the handler ran again.
    m_wnd.SendMessage(WM_PALETTECHANGED, 0);
    EXPECT_EQ(m_wnd.m_pFocusSeen, nullptr);
}

TEST_F(MessageMapTest, HandledCloseDoesNotDestroy)
{
    m_wnd.SendMessage(WM_CLOSE);
    EXPECT_EQ(m_wnd.m_nCloses, 1);
    EXPECT_TRUE(::IsWindow(m_wnd.m_hWnd));

    // Saved first, because destroying the window clears m_hWnd.
    const HWND hWnd = m_wnd.m_hWnd;
    EXPECT_TRUE(m_wnd.DestroyWindow());
    EXPECT_EQ(m_wnd.m_nDestroys, 1);
    EXPECT_EQ(m_wnd.m_hWnd, nullptr);
    EXPECT_FALSE(::IsWindow(hWnd));
    EXPECT_EQ(CWnd::FromHandlePermanent(hWnd), nullptr);
}

} // namespace
