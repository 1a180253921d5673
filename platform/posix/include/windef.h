// Win32 base types for the POSIX build, with Win32's sizes (LONG and DWORD are 32 bits,
// WCHAR is a 16-bit UTF-16 unit). Handles are opaque pointer-typed values that the layer
// looks up in its tables; they are never dereferenced.
#pragma once

#include <cstddef>
#include <cstdint>

#define WINAPI
#define CALLBACK
#define APIENTRY
#define CONST const
#define VOID void

// Wide literals: UTF-16 on every target (wchar_t is 32 bits on POSIX).
#define TEXT(s) u##s
// Pasting with ## keeps the argument from being macro-expanded, so pass a literal: _T("ab")
// becomes u"ab", while _T(NAME) becomes the identifier uNAME.
#define _T(s) u##s
#define _TEXT(s) u##s

using BYTE = std::uint8_t;
using WORD = std::uint16_t;
using DWORD = std::uint32_t;
using LONG = std::int32_t;
using ULONG = std::uint32_t;
using SHORT = std::int16_t;
using USHORT = std::uint16_t;
using INT = int;
using UINT = unsigned int;
using BOOL = int;
using BOOLEAN = BYTE;
using CHAR = char;
using UCHAR = unsigned char;
using WCHAR = char16_t;
using TCHAR = WCHAR;
using LONGLONG = std::int64_t;
using ULONGLONG = std::uint64_t;
using DWORD64 = std::uint64_t;
using FLOAT = float;

using INT_PTR = std::intptr_t;
using UINT_PTR = std::uintptr_t;
using LONG_PTR = std::intptr_t;
using ULONG_PTR = std::uintptr_t;
using DWORD_PTR = ULONG_PTR;
using SIZE_T = ULONG_PTR;
using SSIZE_T = LONG_PTR;

using WPARAM = UINT_PTR;
using LPARAM = LONG_PTR;
using LRESULT = LONG_PTR;
using ATOM = WORD;
using COLORREF = DWORD;

using PVOID = void*;
using LPVOID = void*;
using LPCVOID = const void*;
using LPBYTE = BYTE*;
using LPWORD = WORD*;
using LPDWORD = DWORD*;
using LPLONG = LONG*;
using LPBOOL = BOOL*;
using PBYTE = BYTE*;
using LPSTR = char*;
using LPCSTR = const char*;
using LPWSTR = WCHAR*;
using LPCWSTR = const WCHAR*;
using PWSTR = WCHAR*;
using PCWSTR = const WCHAR*;
using LPTSTR = LPWSTR;
using LPCTSTR = LPCWSTR;

static_assert(sizeof(WORD) == 2 && sizeof(DWORD) == 4 && sizeof(LONG) == 4 && sizeof(WCHAR) == 2);

using HANDLE = void*;
using PHANDLE = HANDLE*;

// Each use defines its own struct, so the compiler rejects an HWND passed as an HDC. Any of these
// handles still converts to void*, and so to HGDIOBJ or HANDLE; the way back needs a cast, as for
// the result of SelectObject.
#define DECLARE_HANDLE(name)                                                                       \
    struct name##__                                                                                \
    {                                                                                              \
        int unused;                                                                                \
    };                                                                                             \
    using name = name##__*

DECLARE_HANDLE(HWND);
DECLARE_HANDLE(HINSTANCE);
DECLARE_HANDLE(HDC);
DECLARE_HANDLE(HBITMAP);
DECLARE_HANDLE(HPALETTE);
DECLARE_HANDLE(HBRUSH);
DECLARE_HANDLE(HPEN);
DECLARE_HANDLE(HFONT);
DECLARE_HANDLE(HRGN);
DECLARE_HANDLE(HICON);
DECLARE_HANDLE(HMENU);
DECLARE_HANDLE(HACCEL);
DECLARE_HANDLE(HHOOK);
DECLARE_HANDLE(HRSRC);
DECLARE_HANDLE(HKEY);
using HMODULE = HINSTANCE;
using HCURSOR = HICON;
using HGDIOBJ = void*;
using HGLOBAL = HANDLE;
using HLOCAL = HANDLE;

// Typed constants, not macros: in an #if, TRUE is an unknown name and counts as 0. BOOL is an int,
// so test results against zero, not for equality with TRUE.
inline constexpr BOOL TRUE = 1;
inline constexpr BOOL FALSE = 0;

// Going through LONG_PTR sign-extends -1 to pointer width, so all bits are set on 64-bit targets
// too. It differs from a null handle, so a check for one misses the other.
inline const HANDLE INVALID_HANDLE_VALUE = reinterpret_cast<HANDLE>(static_cast<LONG_PTR>(-1));

#ifndef MAX_PATH
#define MAX_PATH 260
#endif

struct POINT
{
    LONG x;
    LONG y;
};
using LPPOINT = POINT*;

struct SIZE
{
    LONG cx;
    LONG cy;
};
using LPSIZE = SIZE*;

// By Win32 convention right and bottom lie just outside the area: {10, 20, 110, 70} is 100 wide
// and 50 high, and its last pixel is (109, 69).
struct RECT
{
    LONG left;
    LONG top;
    LONG right;
    LONG bottom;
};
using LPRECT = RECT*;
using LPCRECT = const RECT*;

static_assert(sizeof(RECT) == 16 && sizeof(POINT) == 8);

inline constexpr WORD LOWORD(DWORD_PTR v)
{
    return static_cast<WORD>(v & 0xFFFF);
}
inline constexpr WORD HIWORD(DWORD_PTR v)
{
    return static_cast<WORD>((v >> 16) & 0xFFFF);
}
inline constexpr LONG MAKELONG(WORD lo, WORD hi)
{
    // The high word becomes a DWORD before the shift because a WORD promotes to int, where 0x8000
    // << 16 does not fit. MAKELONG(0x5678, 0x1234) gives 0x12345678.
    return static_cast<LONG>(static_cast<DWORD>(lo) | (static_cast<DWORD>(hi) << 16));
}
inline constexpr LPARAM MAKELPARAM(WORD lo, WORD hi)
{
    return static_cast<LPARAM>(MAKELONG(lo, hi));
}
inline constexpr WPARAM MAKEWPARAM(WORD lo, WORD hi)
{
    // The step through DWORD stops sign extension: MAKEWPARAM(0, 0x8000) is 0x80000000 even where
    // WPARAM has 64 bits.
    return static_cast<WPARAM>(static_cast<DWORD>(MAKELONG(lo, hi)));
}
inline constexpr int GET_X_LPARAM(LPARAM lp)
{
    // The cast to SHORT restores the sign of a packed coordinate, which LOWORD alone loses: 0xFFF6
    // yields -10, not 65526. Negative values occur left of or above the origin.
    return static_cast<SHORT>(LOWORD(lp));
}
inline constexpr int GET_Y_LPARAM(LPARAM lp)
{
    return static_cast<SHORT>(HIWORD(lp));
}

inline constexpr COLORREF RGB(BYTE r, BYTE g, BYTE b)
{
    // Red sits in the low byte: RGB(255, 128, 0) is 0x000080FF. RGBQUAD stores blue first, so the
    // two can't be copied over each other.
    return static_cast<COLORREF>(r | (static_cast<DWORD>(g) << 8) | (static_cast<DWORD>(b) << 16));
}
inline constexpr BYTE GetRValue(COLORREF c)
{
    return static_cast<BYTE>(c & 0xFF);
}
inline constexpr BYTE GetGValue(COLORREF c)
{
    return static_cast<BYTE>((c >> 8) & 0xFF);
}
inline constexpr BYTE GetBValue(COLORREF c)
{
    return static_cast<BYTE>((c >> 16) & 0xFF);
}
