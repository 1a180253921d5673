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

// Saves hBitmap as a BMP file at pFile's position: file header, pBmi's 40-byte header, the
// colour table (the low 16 bits of GetBmpColorCount entries from pColors) and the bits, fetched
// at pBmi's bit count with pPalette (optional) selected. bCompress allows BI_RLE4 / BI_RLE8 when
// the bit count equals the display's depth. Sets pBmi's biWidth, biHeight and biCompression.
// FALSE for a null bitmap or when memory or the bits cannot be had; a file error passes on as
// the file's exception, after everything the call took is given back.
BOOL WriteBmpFile(CPalette* pPalette, CFile* pFile, BITMAPINFO* pBmi, const RGBQUAD* pColors,
                  HBITMAP hBitmap, BOOL bCompress, int nWidth, int nHeight);

// Loads a 16-colour run-length image file from pFile's position into a device bitmap made with
// pPalette (optional) selected. pHeader and pColors (room for 16 entries) receive the 4-bit
// header and fixed colours once every row is read. Null for a short or malformed file or when
// memory or the bitmap cannot be had; a file error passes on after everything is given back.
HBITMAP ReadRle16File(CPalette* pPalette, CFile* pFile, BITMAPINFOHEADER* pHeader,
                      RGBQUAD* pColors);

// A device bitmap for hDC from the packed DIB in hDib (left unlocked, not freed), with hPal
// (optional) selected in the foreground; null for a null context or block, a block that cannot
// be locked, or when the bitmap cannot be made.
HBITMAP BitmapFromDib(HDC hDC, HGLOBAL hDib, HPALETTE hPal);

// A packed DIB of 1, 4, 8 or 24 bits per pixel in a new unlocked movable block, owned by the
// caller, read from hBitmap through hDC with hPal (null: the default palette) selected; null on
// any failure, with nothing left allocated.
HGLOBAL DibFromBitmap(HDC hDC, HBITMAP hBitmap, HPALETTE hPal);
