// The image library: device-independent bitmap routines as free functions.
#pragma once

#include "afxwin.h"

// Header arithmetic. These take the 44-byte BITMAPINFO by value and read header fields only.
LONG GetBmpWidth(BITMAPINFO bmi);  // biWidth as stored
LONG GetBmpHeight(BITMAPINFO bmi); // biHeight as stored: negative for a top-down DIB
BOOL IsBmpCompressed(BITMAPINFO bmi);
// Entries of the colour table: biClrUsed when set, else 2, 16 or 256 for 1, 4 or 8 bits per
// pixel, else 0. No room is counted for colour masks.
DWORD GetBmpColorCount(BITMAPINFO bmi);
DWORD GetBmpPaletteSize(BITMAPINFO bmi); // GetBmpColorCount x 4, in bytes

// The pixel bits of the packed DIB whose header lpbi points to: biSize bytes of header, then
// the colour table (its byte size taken modulo 65536).
LPBYTE GetBmpBits(LPBITMAPINFO lpbi);

// Fills pPalette with a logical palette of the colour table's first GetBmpColorCount entries
// (narrowed to 16 bits). pColors must hold that many entries; pPalette must exist and hold no
// palette yet, else the call returns FALSE and leaves it alone. FALSE also for a null header,
// a count of 0, no memory, or when the system refuses the palette.
BOOL CreateBmpPalette(const BITMAPINFO* lpbi, const RGBQUAD* pColors, CPalette* pPalette);

// A new movable block with all GlobalSize(hSource) bytes of hSource, owned by the caller; null
// for a null source or when no block can be had.
HGLOBAL DuplicateGlobalBlock(HGLOBAL hSource);

// Reads the BMP file open at its start in pFile into a device bitmap of the display's format,
// made while a palette is realized: with bTempPalette one built from the file's own colours,
// else pPal when given. Copies the first 44 bytes of the file's info header into *pbmi and the
// blue, green and red bytes of its colour entries into pColors (room for 256; reserved bytes
// are kept). On failure returns null with an English message in *pstrMessage; a file that
// cannot be read whole, or holds less than its header announces, is refused before anything
// is copied. A CFileException of the first read or of the length query passes to the caller.
HBITMAP ReadBmpFile(CPalette* pPal, CFile* pFile, BITMAPINFO* pbmi, RGBQUAD* pColors,
                    CString* pstrMessage, BOOL bTempPalette);

// Draws the lpSrcRect part of hBitmap into the lpDestRect part of pDC, scaled as needed,
// with pPal (optional) selected in the background and realized meanwhile. Leaves pDC in
// COLORONCOLOR stretching mode. FALSE when hBitmap is null, else StretchBlt's result.
// hBitmap must not be selected into a DC; lpbi is accepted and not read.
BOOL StretchBmp(CDC* pDC, const RECT* lpDestRect, HBITMAP hBitmap, const BITMAPINFO* lpbi,
                const RECT* lpSrcRect, CPalette* pPal);
