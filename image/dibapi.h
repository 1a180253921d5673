// The image library: device-independent bitmap routines as free functions.
#pragma once

#include "afxwin.h"

// Draws the lpSrcRect part of hBitmap into the lpDestRect part of pDC, scaled as needed,
// with pPal (optional) selected in the background and realized meanwhile. Leaves pDC in
// COLORONCOLOR stretching mode. FALSE when hBitmap is null, else StretchBlt's result.
// hBitmap must not be selected into a DC; lpbi is accepted and not read.
BOOL StretchBmp(CDC* pDC, const RECT* lpDestRect, HBITMAP hBitmap, const BITMAPINFO* lpbi,
                const RECT* lpSrcRect, CPalette* pPal);
