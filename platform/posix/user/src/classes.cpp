// Window classes: registration, lookup by name (case-insensitive) or atom, and queries.
#include "internal.h"

#include "common/hwnd_id.h"

#include <algorithm>

namespace posix::user
{

// Keeps the window classes in a map keyed by atom and answers queries from it. Registration copies
// the caller's structure into a record, and window creation finds that record through FindClass,
// by atom or by name. Windows point at their class record and are counted in it, which is why a
// class in use cannot be unregistered.
std::u16string_view View(LPCWSTR s)
{
    return s == nullptr ? std::u16string_view{} : s;
}

// Only ASCII letters are folded, 'a' (97) to 'A' (65); letters beyond ASCII must match exactly.
bool SameName(std::u16string_view a, std::u16string_view b)
{
    auto fold = [](char16_t c) { return c >= u'a' && c <= u'z' ? char16_t(c - 32) : c; };
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(),
                      [&](char16_t x, char16_t y) { return fold(x) == fold(y); });
}

// Null is turned away first because it would also pass IS_INTRESOURCE, as atom 0. Names are
// compared one by one; Register refuses duplicates, so at most one class can match.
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
    // The name must be a non-empty string: an atom in its place is refused.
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
    // A next atom of 0 means that none are left. Atoms count upwards, and unregistering a class
    // does not give its atom back.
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
    // lpszMenuName is either a resource number or a string, so it is stored in one of two fields.
    // Fill joins them again, with 0 and an empty name meaning no menu.
    if (wc.lpszMenuName != nullptr && IS_INTRESOURCE(wc.lpszMenuName))
        cls->menuId = static_cast<WORD>(reinterpret_cast<ULONG_PTR>(wc.lpszMenuName));
    else if (wc.lpszMenuName != nullptr)
        cls->menuName = wc.lpszMenuName;
    ATOM atom = cls->atom;
    s.classes.emplace(atom, std::move(cls));
    return atom;
}

// The name pointers handed out point into the class record, so they are valid only until the class
// is unregistered. cbSize is left as the caller set it.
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
    // The older structure has no small icon, so that field is null; from there both forms share
    // Register.
    WNDCLASSEXW wc{sizeof(WNDCLASSEXW),      lpWndClass->style,         lpWndClass->lpfnWndProc,
                   lpWndClass->cbClsExtra,   lpWndClass->cbWndExtra,    lpWndClass->hInstance,
                   lpWndClass->hIcon,        lpWndClass->hCursor,       lpWndClass->hbrBackground,
                   lpWndClass->lpszMenuName, lpWndClass->lpszClassName, nullptr};
    return Register(wc);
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
    // CreateWindowExW raises this count and Free lowers it. Erasing the record earlier would leave
    // each remaining window with a dangling class pointer.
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
    // The class is looked up before the output pointer is checked, so an unknown class with a null
    // pointer reports the missing class.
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
    // A null lpWndClass is accepted: the atom is still returned, which makes the call a plain
    // existence test.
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
        // Without a class, the last error stays as the window lookup left it.
        if (cls != nullptr)
            SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return 0;
    }
    // One place is kept for the terminator. "Button" with nMaxCount 5 copies 4 characters, writes
    // "Butt" and returns 4.
    auto n = std::min<std::size_t>(cls->name.size(), static_cast<std::size_t>(nMaxCount - 1));
    std::copy_n(cls->name.begin(), n, lpClassName);
    lpClassName[n] = u'\0';
    return static_cast<int>(n);
}
