// The stretch painter. Every call on the target uses its output context (m_hDC), never the
// attribute context. The memory context is owned by a local CDC, so it is deleted on every
// way out, an exception's included.
#include "dibapi.h"

BOOL StretchBmp(CDC* pDC, const RECT* lpDestRect, HBITMAP hBitmap, const BITMAPINFO* /*lpbi*/,
                const RECT* lpSrcRect, CPalette* pPal)
{
    if (hBitmap == nullptr)
        return FALSE;

    const HDC hDC = pDC->m_hDC;
    HPALETTE hOldPal = nullptr;
    if (pPal != nullptr)
    {
        hOldPal = ::SelectPalette(hDC, static_cast<HPALETTE>(pPal->m_hObject), TRUE);
        ::RealizePalette(hDC);
    }
    ::SetStretchBltMode(hDC, COLORONCOLOR);

    CDC dcMem;
    dcMem.Attach(::CreateCompatibleDC(hDC));
    ::SelectObject(dcMem.m_hDC, hBitmap);

    // The extents go through as computed: neither rectangle is normalized or clipped.
    const BOOL bResult = ::StretchBlt(
        hDC, lpDestRect->left, lpDestRect->top, lpDestRect->right - lpDestRect->left,
        lpDestRect->bottom - lpDestRect->top, dcMem.m_hDC, lpSrcRect->left, lpSrcRect->top,
        lpSrcRect->right - lpSrcRect->left, lpSrcRect->bottom - lpSrcRect->top, SRCCOPY);

    // Deleting the memory context releases the bitmap still selected in it.
    dcMem.DeleteDC();
    if (hOldPal != nullptr)
        ::SelectPalette(hDC, hOldPal, FALSE);
    return bResult;
}
