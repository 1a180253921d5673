// Device-context and GDI wrappers: who releases what, and the painting pair.
#include "test_windows.h"

#include <gtest/gtest.h>

#include <iterator>

namespace
{

// Checks which GDI wrappers delete their handle, which release it and which leave it alone, and
// that painting validates the window. CPaintProbe paints through a CPaintDC and counts its
// WM_PAINT calls, so a repeated paint would show in the total. The ownership tests copy raw
// handles out of the wrappers and ask Windows about them once the wrappers are gone or the idle
// cleanup has had its turn.
class CPaintProbe : public CWnd
{
public:
    static const AFX_MSGMAP* GetThisMessageMap()
    {
        static const AFX_MSGMAP_ENTRY s_entries[] = {AfxOnPaint(&CPaintProbe::OnPaint)};
        static const AFX_MSGMAP s_map{&CWnd::GetThisMessageMap, s_entries, std::size(s_entries)};
        return &s_map;
    }
    const AFX_MSGMAP* GetMessageMap() const override { return GetThisMessageMap(); }

    int m_nPaints = 0;
    HDC m_hPaintDC = nullptr;

protected:
    void OnPaint()
    {
        ++m_nPaints;
        // Construction begins the paint and destruction ends it, which validates the update
        // region. Without this pair Windows would keep sending WM_PAINT.
        CPaintDC dc(this);
        m_hPaintDC = dc.GetSafeHdc();
    }
};

TEST(PaintDC, PaintingValidatesTheWindow)
{
    CPaintProbe wnd;
    ASSERT_TRUE(
        wnd.CreateEx(0, afxtest::PlainClass(), nullptr, WS_POPUP, 0, 0, 16, 16, nullptr, nullptr));
    // Shown without activation: Wine waits for a window manager when an active window goes.
    wnd.ShowWindow(SW_SHOWNOACTIVATE);
    wnd.Invalidate(FALSE);
    wnd.UpdateWindow();
    // The count is stored instead of assumed to be 1, because showing the window may already have
    // painted it.
    const int nAfterFirst = wnd.m_nPaints;
    EXPECT_GE(nAfterFirst, 1);
    EXPECT_NE(wnd.m_hPaintDC, nullptr);
    // EndPaint left nothing invalid, so there is nothing more to paint.
    RECT rc{};
    EXPECT_FALSE(::GetUpdateRect(wnd.m_hWnd, &rc, FALSE));
    wnd.UpdateWindow();
    EXPECT_EQ(wnd.m_nPaints, nAfterFirst);
}

TEST(DC, ObjectsDeleteWhatTheyCreatedAndReleaseWhatTheyBorrowed)
{
    // Declared outside the block so that the handles can be queried after both wrappers are
    // destroyed.
    HDC hMemDC = nullptr;
    HGDIOBJ hBrush = nullptr;
    {
        CDC dc;
        ASSERT_TRUE(dc.CreateCompatibleDC(nullptr));
        hMemDC = dc.GetSafeHdc();
        EXPECT_EQ(::GetObjectType(hMemDC), static_cast<DWORD>(OBJ_MEMDC));

        CBrush brush;
        ASSERT_TRUE(brush.CreateSolidBrush(RGB(1, 2, 3)));
        hBrush = brush.GetSafeHandle();
        CBrush* pOld = dc.SelectObject(&brush);
        ASSERT_NE(pOld, nullptr);
        EXPECT_NE(pOld->GetSafeHandle(), hBrush);
        // Selecting the old brush back returns the one it replaces. It also frees the new brush
        // for deletion: brush is destroyed before dc, and GDI does not delete an object properly
        // while a device context still has it selected.
        EXPECT_EQ(dc.SelectObject(pOld), CBrush::FromHandle(static_cast<HBRUSH>(hBrush)));
    }
    // GetObjectType answers 0 for a handle that no longer names an object.
    EXPECT_EQ(::GetObjectType(hMemDC), 0u);
    EXPECT_EQ(::GetObjectType(hBrush), 0u);
}

TEST(DC, TemporaryWrappersDoNotOwnTheirHandles)
{
    CDC dc;
    ASSERT_TRUE(dc.CreateCompatibleDC(nullptr));
    const HDC hDC = dc.GetSafeHdc();

    CDC* pTemporary = CDC::FromHandle(hDC);
    // A repeated lookup returns the same temporary wrapper, and that wrapper is distinct from dc
    // although both hold the same handle.
    EXPECT_EQ(CDC::FromHandle(hDC), pTemporary);
    EXPECT_NE(pTemporary, &dc);
    EXPECT_EQ(CDC::FromHandle(nullptr), nullptr);

    const HGDIOBJ hStock = ::GetStockObject(BLACK_BRUSH);
    CGdiObject* pAsObject = CGdiObject::FromHandle(hStock);
    CBrush* pAsBrush = CBrush::FromHandle(static_cast<HBRUSH>(hStock));
    // One stock handle gets two wrappers, one for each wrapper class, so the brush lookup yields a
    // real CBrush and not the plain CGdiObject made just before.
    EXPECT_NE(static_cast<CGdiObject*>(pAsBrush), pAsObject);
    EXPECT_TRUE(pAsBrush->IsKindOf(&CBrush::classCBrush));
    EXPECT_EQ(pAsBrush->GetSafeHandle(), hStock);

    // The message loop frees temporaries at idle time; the handles stay.
    CWinApp app;
    ::PostQuitMessage(0);
    // Pointers obtained from FromHandle must not be used after this call, so only the raw handle
    // is checked.
    app.Run();
    EXPECT_EQ(::GetObjectType(hDC), static_cast<DWORD>(OBJ_MEMDC));
}

TEST(DC, ClientDCsOfAWindowAndOfTheScreenWork)
{
    CWnd wnd;
    ASSERT_TRUE(
        wnd.CreateEx(0, afxtest::PlainClass(), nullptr, WS_POPUP, 0, 0, 8, 8, nullptr, nullptr));
    HDC hDC = nullptr;
    {
        CClientDC dc(&wnd);
        hDC = dc.GetSafeHdc();
        EXPECT_NE(hDC, nullptr);
        EXPECT_GT(dc.GetDeviceCaps(BITSPIXEL), 0);
        // The call returns the previous mode, or 0 on failure, so any nonzero value means success.
        EXPECT_EQ(dc.SetStretchBltMode(COLORONCOLOR) != 0, true);
        EXPECT_EQ(dc.GetStretchBltMode(), COLORONCOLOR);
    }
    // A null window asks for the device context of the whole screen.
    CClientDC screen(nullptr);
    EXPECT_NE(screen.GetSafeHdc(), nullptr);
}

} // namespace
