// Window classes: registration, lookup by name (case-insensitive) or atom, and queries.
#include "internal.h"

#include "common/hwnd_id.h"

#include <algorithm>

namespace posix::user
{

std::u16string_view View(LPCWSTR s)
{
    return s == nullptr ? std::u16string_view{} : s;
}

bool SameName(std::u16string_view a, std::u16string_view b)
{
    auto fold = [](char16_t c) { return c >= u'a' && c <= u'z' ? char16_t(c - 32) : c; };
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(),
                      [&](char16_t x, char16_t y) { return fold(x) == fold(y); });
}

WindowClass* FindClass(LPCWSTR name)
{
    auto& classes = GetState().classes;
    if (name == nullptr)
        return nullptr;
    if (IS_INTRESOURCE(name))
    {
        auto it = classes.find(static_cast<ATOM>(reinterpret_cast<ULONG_PTR>(name)));
        return it == classes.end() ? nullptr : it->second.get();
    }
    for (auto& [atom, cls] : classes)
    {
        if (SameName(cls->name, name))
            return cls.get();
    }
    return nullptr;
}

namespace
{

// Extra class and window bytes are bounded so that a wild value cannot exhaust memory.
constexpr int kMaxExtraBytes = 1024;

ATOM Register(const WNDCLASSEXW& wc)
{
    if (wc.lpszClassName == nullptr || IS_INTRESOURCE(wc.lpszClassName) ||
        *wc.lpszClassName == u'\0' || wc.cbClsExtra < 0 || wc.cbWndExtra < 0 ||
        wc.cbClsExtra > kMaxExtraBytes || wc.cbWndExtra > kMaxExtraBytes)
    {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    if (FindClass(wc.lpszClassName) != nullptr)
    {
        SetLastError(ERROR_CLASS_ALREADY_EXISTS);
        return 0;
    }
    State& s = GetState();
    if (s.nextAtom == 0)
    {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return 0;
    }
    auto cls = std::make_unique<WindowClass>();
    cls->atom = s.nextAtom++;
    cls->name = wc.lpszClassName;
    cls->style = wc.style;
    cls->proc = wc.lpfnWndProc;
    cls->clsExtra = wc.cbClsExtra;
    cls->wndExtra = wc.cbWndExtra;
    cls->instance = wc.hInstance;
    cls->icon = wc.hIcon;
    cls->iconSmall = wc.hIconSm;
    cls->cursor = wc.hCursor;
    cls->background = wc.hbrBackground;
    if (wc.lpszMenuName != nullptr && IS_INTRESOURCE(wc.lpszMenuName))
        cls->menuId = static_cast<WORD>(reinterpret_cast<ULONG_PTR>(wc.lpszMenuName));
    else if (wc.lpszMenuName != nullptr)
        cls->menuName = wc.lpszMenuName;
    cls->extra.assign(static_cast<std::size_t>(wc.cbClsExtra), 0);
    ATOM atom = cls->atom;
    s.classes.emplace(atom, std::move(cls));
    return atom;
}

void Fill(const WindowClass& cls, WNDCLASSEXW& wc)
{
    wc.style = cls.style;
    wc.lpfnWndProc = cls.proc;
    wc.cbClsExtra = cls.clsExtra;
    wc.cbWndExtra = cls.wndExtra;
    wc.hInstance = cls.instance;
    wc.hIcon = cls.icon;
    wc.hCursor = cls.cursor;
    wc.hbrBackground = cls.background;
    wc.lpszMenuName = cls.menuId != 0        ? MAKEINTRESOURCEW(cls.menuId)
                      : cls.menuName.empty() ? nullptr
                                             : cls.menuName.c_str();
    wc.lpszClassName = cls.name.c_str();
    wc.hIconSm = cls.iconSmall;
}

WindowClass* ClassOf(HWND hwnd)
{
    Window* w = FindOrFail(hwnd);
    return w == nullptr ? nullptr : w->cls;
}

} // namespace

} // namespace posix::user

using namespace posix::user;

ATOM WINAPI RegisterClassW(const WNDCLASSW* lpWndClass)
{
    if (lpWndClass == nullptr)
    {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    WNDCLASSEXW wc{sizeof(WNDCLASSEXW),      lpWndClass->style,         lpWndClass->lpfnWndProc,
                   lpWndClass->cbClsExtra,   lpWndClass->cbWndExtra,    lpWndClass->hInstance,
                   lpWndClass->hIcon,        lpWndClass->hCursor,       lpWndClass->hbrBackground,
                   lpWndClass->lpszMenuName, lpWndClass->lpszClassName, nullptr};
    return Register(wc);
}

ATOM WINAPI RegisterClassExW(const WNDCLASSEXW* lpWndClass)
{
    if (lpWndClass == nullptr || lpWndClass->cbSize != sizeof(WNDCLASSEXW))
    {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    return Register(*lpWndClass);
}

// One module per process: the instance handle does not distinguish classes.
BOOL WINAPI UnregisterClassW(LPCWSTR lpClassName, HINSTANCE)
{
    WindowClass* cls = FindClass(lpClassName);
    if (cls == nullptr)
    {
        SetLastError(ERROR_CLASS_DOES_NOT_EXIST);
        return FALSE;
    }
    if (cls->windows > 0)
    {
        SetLastError(ERROR_CLASS_HAS_WINDOWS);
        return FALSE;
    }
    GetState().classes.erase(cls->atom);
    return TRUE;
}

BOOL WINAPI GetClassInfoExW(HINSTANCE, LPCWSTR lpszClass, LPWNDCLASSEXW lpwcx)
{
    WindowClass* cls = FindClass(lpszClass);
    if (cls == nullptr)
    {
        SetLastError(ERROR_CLASS_DOES_NOT_EXIST);
        return FALSE;
    }
    if (lpwcx == nullptr)
    {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    Fill(*cls, *lpwcx);
    // Windows returns the class atom as the BOOL.
    return cls->atom;
}

BOOL WINAPI GetClassInfoW(HINSTANCE hInstance, LPCWSTR lpClassName, LPWNDCLASSW lpWndClass)
{
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof wc;
    BOOL result = GetClassInfoExW(hInstance, lpClassName, &wc);
    if (result && lpWndClass != nullptr)
        *lpWndClass = WNDCLASSW{wc.style,        wc.lpfnWndProc,  wc.cbClsExtra, wc.cbWndExtra,
                                wc.hInstance,    wc.hIcon,        wc.hCursor,    wc.hbrBackground,
                                wc.lpszMenuName, wc.lpszClassName};
    return result;
}

int WINAPI GetClassNameW(HWND hWnd, LPWSTR lpClassName, int nMaxCount)
{
    WindowClass* cls = ClassOf(hWnd);
    if (cls == nullptr || lpClassName == nullptr || nMaxCount <= 0)
    {
        if (cls != nullptr)
            SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return 0;
    }
    auto n = std::min<std::size_t>(cls->name.size(), static_cast<std::size_t>(nMaxCount - 1));
    std::copy_n(cls->name.begin(), n, lpClassName);
    lpClassName[n] = u'\0';
    return static_cast<int>(n);
}

namespace
{

constexpr DWORD kErrorInvalidIndex = 1413;

ULONG_PTR* ClassField(WindowClass& cls, int index, ULONG_PTR& scratch)
{
    switch (index)
    {
    case GCLP_HBRBACKGROUND:
        return reinterpret_cast<ULONG_PTR*>(&cls.background);
    case GCLP_HCURSOR:
        return reinterpret_cast<ULONG_PTR*>(&cls.cursor);
    case GCLP_HICON:
        return reinterpret_cast<ULONG_PTR*>(&cls.icon);
    case GCLP_HICONSM:
        return reinterpret_cast<ULONG_PTR*>(&cls.iconSmall);
    case GCLP_HMODULE:
        return reinterpret_cast<ULONG_PTR*>(&cls.instance);
    case GCLP_WNDPROC:
        return reinterpret_cast<ULONG_PTR*>(&cls.proc);
    case GCL_STYLE:
        scratch = cls.style;
        return &scratch;
    case GCL_CBCLSEXTRA:
        scratch = static_cast<ULONG_PTR>(cls.clsExtra);
        return &scratch;
    case GCL_CBWNDEXTRA:
        scratch = static_cast<ULONG_PTR>(cls.wndExtra);
        return &scratch;
    case GCW_ATOM:
        scratch = cls.atom;
        return &scratch;
    default:
        return nullptr;
    }
}

// The class's extra bytes at a non-negative index, room for a ULONG_PTR; null, with the
// error set, when the index reaches past them.
BYTE* ExtraSlot(WindowClass& cls, int nIndex)
{
    if (static_cast<std::size_t>(nIndex) + sizeof(ULONG_PTR) > cls.extra.size())
    {
        SetLastError(kErrorInvalidIndex);
        return nullptr;
    }
    return cls.extra.data() + nIndex;
}

} // namespace

ULONG_PTR WINAPI GetClassLongPtrW(HWND hWnd, int nIndex)
{
    WindowClass* cls = ClassOf(hWnd);
    if (cls == nullptr)
        return 0;
    if (nIndex >= 0)
    {
        const BYTE* at = ExtraSlot(*cls, nIndex);
        if (at == nullptr)
            return 0;
        ULONG_PTR v = 0;
        std::copy_n(at, sizeof v, reinterpret_cast<BYTE*>(&v));
        return v;
    }
    ULONG_PTR scratch = 0;
    ULONG_PTR* field = ClassField(*cls, nIndex, scratch);
    if (field == nullptr)
    {
        SetLastError(kErrorInvalidIndex);
        return 0;
    }
    return *field;
}

ULONG_PTR WINAPI SetClassLongPtrW(HWND hWnd, int nIndex, LONG_PTR dwNewLong)
{
    WindowClass* cls = ClassOf(hWnd);
    if (cls == nullptr)
        return 0;
    if (nIndex >= 0)
    {
        BYTE* at = ExtraSlot(*cls, nIndex);
        if (at == nullptr)
            return 0;
        ULONG_PTR old = 0;
        std::copy_n(at, sizeof old, reinterpret_cast<BYTE*>(&old));
        std::copy_n(reinterpret_cast<const BYTE*>(&dwNewLong), sizeof dwNewLong, at);
        return old;
    }
    ULONG_PTR scratch = 0;
    ULONG_PTR* field = ClassField(*cls, nIndex, scratch);
    if (field == nullptr || field == &scratch)
    {
        if (nIndex == GCL_STYLE)
        {
            ULONG_PTR old = cls->style;
            cls->style = static_cast<UINT>(dwNewLong);
            return old;
        }
        SetLastError(kErrorInvalidIndex);
        return 0;
    }
    ULONG_PTR old = *field;
    *field = static_cast<ULONG_PTR>(dwNewLong);
    return old;
}

DWORD WINAPI GetClassLongW(HWND hWnd, int nIndex)
{
    return static_cast<DWORD>(GetClassLongPtrW(hWnd, nIndex));
}
