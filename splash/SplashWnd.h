// The splash window: the one top-most popup that shows the picture until its timer, a key or
// mouse-button press, or the host dismisses it.
#pragma once

#include "afxwin.h"

#include <limits>

class CSplashWnd : public CWnd
{
public:
    CSplashWnd();
    ~CSplashWnd() override;

    static void SetSplashEnabled(BOOL bEnable);
    static void ShowSplash(CWnd* pParentWnd);
    static BOOL FilterAppMessage(MSG* pMsg);

    BOOL Create(CWnd* pParentWnd);
    void DismissSplash();

    static CSplashWnd* s_pSplashWnd;
    static BOOL s_bSplashEnabled;
    static BOOL s_bInSplashPaletteChange;

    CBitmap m_bitmap;    // the built-in picture
    UINT_PTR m_nTimerID; // 0 while no timer runs

protected:
    const AFX_MSGMAP* GetMessageMap() const override;
    static const AFX_MSGMAP* GetThisMessageMap();
    void PostNcDestroy() override;

    int OnCreate(LPCREATESTRUCT lpCreateStruct);
    void OnPaint();
    void OnTimer(UINT_PTR nIDEvent);
    void OnDestroy();
    void OnPaletteChanged(CWnd* pFocusWnd);
    BOOL OnQueryNewPalette();
};

// The file picture's size in pixels; a top-down picture stores its height negated.
inline SIZE FilePictureSize(const BITMAPINFOHEADER& header)
{
    const LONG nHeight = header.biHeight;
    return {header.biWidth,
            nHeight < 0 && nHeight != std::numeric_limits<LONG>::min() ? -nHeight : nHeight};
}

// How a window answers the system's palette messages: realize the loaded image's palette
// in its client area, then either recolour what is there or repaint it.
enum class PaletteRefresh
{
    UpdateColors,
    Repaint,
};
void RealizeSplashPalette(CWnd* pWnd, PaletteRefresh refresh);

// WM_PALETTECHANGED, the same for both windows but for their guard against re-entry (realizing
// can bring the message back) and their base handler.
template <class BaseHandler>
void AnswerPaletteChanged(CWnd* pWnd, CWnd* pFocusWnd, BOOL& bInPaletteChange, BaseHandler callBase)
{
    if (bInPaletteChange)
        return;

    callBase();
    if (pFocusWnd == pWnd)
        return;

    bInPaletteChange = TRUE;
    RealizeSplashPalette(pWnd, PaletteRefresh::UpdateColors);
    bInPaletteChange = FALSE;
}
