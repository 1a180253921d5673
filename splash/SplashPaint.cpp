// Painting the splash picture, and both windows' answers to the palette messages.
#include "SplashWnd.h"

#include "SplashApp.h"
#include "dibapi.h"

namespace
{

const CSplashApp& GetSplashApp()
{
    return *static_cast<CSplashApp*>(AfxGetApp());
}

void BlitSelected(CDC& dc, CDC& dcMem, HGDIOBJ hBitmap, int nWidth, int nHeight)
{
    const HGDIOBJ hOld = ::SelectObject(dcMem.GetSafeHdc(), hBitmap);
    dc.BitBlt(0, 0, nWidth, nHeight, &dcMem, 0, 0, SRCCOPY);
    ::SelectObject(dcMem.GetSafeHdc(), hOld);
}

// The painter selects the picture into a context of its own, which refuses a bitmap that is
// already selected elsewhere, and would then draw from that context's empty bitmap over
// whatever it was given. So it gets a scratch bitmap in the screen's format as its target and
// the picture unselected: its one-to-one copy, with the palette realized and the stretching
// mode set in the memory context, is what the window shows.
void PaintFilePicture(CDC& dc, CDC& dcMem, const CSplashApp& app)
{
    const SIZE size = FilePictureSize(app.m_bmi.bmiHeader);
    const int nWidth = size.cx;
    const int nHeight = size.cy;
    const RECT rcPicture{0, 0, nWidth, nHeight};

    CBitmap bmScratch;
    if (bmScratch.Attach(::CreateCompatibleBitmap(dc.GetSafeHdc(), nWidth, nHeight)))
    {
        const HGDIOBJ hOld = ::SelectObject(dcMem.GetSafeHdc(), bmScratch.GetSafeHandle());
        const BOOL bDrawn = StretchBmp(&dcMem, &rcPicture, app.m_hSplashBitmap, &app.m_bmi,
                                       &rcPicture, app.m_pPalette);
        if (bDrawn)
            dc.BitBlt(0, 0, nWidth, nHeight, &dcMem, 0, 0, SRCCOPY);
        ::SelectObject(dcMem.GetSafeHdc(), hOld);
        if (bDrawn)
            return;
    }
    // Without the scratch copy the picture still shows, only without the painter's palette.
    BlitSelected(dc, dcMem, app.m_hSplashBitmap, nWidth, nHeight);
}

} // namespace

void CSplashWnd::OnPaint()
{
    CPaintDC dc(this);
    CDC dcMem;
    if (!dcMem.CreateCompatibleDC(&dc))
        return;

    const CSplashApp& app = GetSplashApp();
    if (app.m_bInitialized && app.m_hSplashBitmap != nullptr)
    {
        PaintFilePicture(dc, dcMem, app);
        return;
    }

    BITMAP bm = {};
    ::GetObjectW(m_bitmap.GetSafeHandle(), sizeof(bm), &bm);
    BlitSelected(dc, dcMem, m_bitmap.GetSafeHandle(), bm.bmWidth, bm.bmHeight);
}

void RealizeSplashPalette(CWnd* pWnd, PaletteRefresh refresh)
{
    CPalette* pPalette = GetSplashApp().m_pPalette;
    if (pPalette == nullptr)
        return;

    CClientDC dc(pWnd);
    CPalette* pOldPalette = dc.SelectPalette(pPalette, FALSE);
    dc.RealizePalette();
    if (refresh == PaletteRefresh::UpdateColors)
        dc.UpdateColors();
    else
        pWnd->InvalidateRect(nullptr, FALSE);
    if (pOldPalette != nullptr)
        dc.SelectPalette(pOldPalette, FALSE);
}

void CSplashWnd::OnPaletteChanged(CWnd* pFocusWnd)
{
    AnswerPaletteChanged(this, pFocusWnd, s_bInSplashPaletteChange,
                         [this, pFocusWnd] { CWnd::OnPaletteChanged(pFocusWnd); });
}

BOOL CSplashWnd::OnQueryNewPalette()
{
    RealizeSplashPalette(this, PaletteRefresh::Repaint);
    return CWnd::OnQueryNewPalette();
}
