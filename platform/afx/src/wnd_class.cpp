/*
 * Registers window classes so that asking again for one that exists succeeds without registering
 * it twice. One function takes a filled-in WNDCLASS; the other builds a name from the instance,
 * style, cursor, brush and icon, so equal arguments lead to the same class. Such names are kept in
 * the module state, which the returned pointer relies on.
 */
#include "afxwin.h"

#include "module_state.h"

#include <initializer_list>
#include <iterator>

BOOL AfxRegisterClass(WNDCLASS* lpWndClass)
{
    WNDCLASS wndcls{};
    if (::GetClassInfoW(lpWndClass->hInstance, lpWndClass->lpszClassName, &wndcls))
        return TRUE;
    return ::RegisterClassW(lpWndClass) != 0;
}

namespace
{

void AppendHex(CString& str, ULONG_PTR nValue)
{
    constexpr TCHAR szDigits[] = _T("0123456789ABCDEF");
    TCHAR szHex[2 * sizeof(ULONG_PTR) + 1] = {};
    int nPos = static_cast<int>(std::size(szHex)) - 1;
    // Digits go in from the end, before the terminator; testing after the step makes zero come out
    // as "0".
    do
    {
        szHex[--nPos] = szDigits[nValue & 0xF];
        nValue >>= 4;
    } while (nValue != 0 && nPos > 0);
    str += &szHex[nPos];
}

template <class Handle> ULONG_PTR HandleBits(Handle h)
{
    return reinterpret_cast<ULONG_PTR>(h);
}

} // namespace

LPCTSTR AfxRegisterWndClass(UINT nClassStyle, HCURSOR hCursor, HBRUSH hbrBackground, HICON hIcon)
{
    const HINSTANCE hInstance = AfxGetInstanceHandle();

    // Style 3 on instance 0x400000 with null handles gives "Afx:400000:3:0:0:0".
    CString strName(_T("Afx:"));
    AppendHex(strName, HandleBits(hInstance));
    for (ULONG_PTR nPart : {static_cast<ULONG_PTR>(nClassStyle), HandleBits(hCursor),
                            HandleBits(hbrBackground), HandleBits(hIcon)})
    {
        strName += _T(':');
        AppendHex(strName, nPart);
    }

    auto& names = afx::detail::State().generatedClassNames;
    auto it = names.find(strName.Str());
    if (it == names.end())
        it = names.emplace(strName.Str(), strName).first;
    // Taken from the stored string, since strName dies on return.
    const LPCTSTR lpszName = it->second;

    WNDCLASS wndcls{};
    if (::GetClassInfoW(hInstance, lpszName, &wndcls))
        return lpszName;

    wndcls.style = nClassStyle;
    wndcls.lpfnWndProc = ::DefWindowProcW;
    wndcls.hInstance = hInstance;
    wndcls.hIcon = hIcon;
    wndcls.hCursor = hCursor;
    wndcls.hbrBackground = hbrBackground;
    wndcls.lpszClassName = lpszName;
    if (::RegisterClassW(&wndcls) == 0)
        return nullptr;
    return lpszName;
}
