// Menus loaded from standard menu templates: items with their flags, ids, text and popups.
// Nothing draws them; the program's frame is never shown.
#include "internal.h"
#include "objects.h"

#include "kernel/resources.h"

namespace posix::user
{

// Builds menu trees from template bytes and answers queries about their items. LoadMenuW checks
// the header and passes one Reader to ParseLevel, which calls itself for each popup and advances
// the same reader, so nesting follows the byte order. Each level is a Menu of its own in the
// handle table, and a parent item refers to its popup by handle. DestroyMenuOf frees a whole tree,
// including a partly built one after a parse error.
HandleTable<HMENU, Menu>& Menus()
{
    static HandleTable<HMENU, Menu> table(0x4D4E); // "MN"
    return table;
}

void DestroyMenuOf(HMENU menu)
{
    Menu* m = Menus().Get(menu);
    if (m == nullptr)
        return;
    // The popup handles are copied first because Remove deletes the menu together with its items.
    // As the parent goes before its popups, a handle met a second time finds nothing and the
    // recursion ends.
    std::vector<HMENU> popups;
    for (const MenuItem& item : m->items)
    {
        if (item.popup != nullptr)
            popups.push_back(item.popup);
    }
    Menus().Remove(menu);
    for (HMENU popup : popups)
        DestroyMenuOf(popup);
}

} // namespace posix::user

using namespace posix::user;

namespace
{

constexpr WORD kMenuType = 4;
constexpr int kMaxDepth = 16;

// A bounded reader over the template; every read checks what remains.
class Reader
{
public:
    explicit Reader(std::span<const BYTE> data) : data_(data) {}
    bool Word(WORD& out)
    {
        // The position never passes the end, and a single leftover byte counts as a failed read.
        if (at_ + 2 > data_.size())
            return false;
        out = static_cast<WORD>(data_[at_] | (data_[at_ + 1] << 8));
        at_ += 2;
        return true;
    }
    bool Text(std::u16string& out)
    {
        out.clear();
        for (WORD c = 0;;)
        {
            // Text that runs out before its terminating zero is an error, not a shortened string.
            if (!Word(c))
                return false;
            if (c == 0)
                return true;
            out.push_back(static_cast<char16_t>(c));
        }
    }

private:
    std::span<const BYTE> data_;
    std::size_t at_ = 0;
};

// Parses one level; the new menu's handle, or null (everything made so far is freed).
HMENU ParseLevel(Reader& in, int depth)
{
    // The top level is depth 0, so 17 levels are accepted; the limit bounds the recursion that
    // template data can cause.
    if (depth > kMaxDepth)
        return nullptr;
    HMENU menu = Menus().Add(std::make_unique<Menu>());
    for (;;)
    {
        MenuItem item;
        WORD flags = 0, id = 0;
        // The order of these reads is the item layout: flags, id, text. A popup item has no id,
        // and reading one would swallow the first character of its text.
        if (!in.Word(flags) || (!(flags & MF_POPUP) && !in.Word(id)) || !in.Text(item.text))
        {
            DestroyMenuOf(menu);
            return nullptr;
        }
        // MF_END only marks the last item of a level, so it is not stored; the local flags keep it
        // for the test that ends the loop.
        item.flags = flags & ~MF_END;
        item.id = id;
        if (flags & MF_POPUP)
        {
            item.popup = ParseLevel(in, depth + 1);
            // The failed level has freed itself and is not attached yet, so freeing this menu
            // covers the popups finished earlier.
            if (item.popup == nullptr)
            {
                DestroyMenuOf(menu);
                return nullptr;
            }
        }
        Menus().Get(menu)->items.push_back(std::move(item));
        if (flags & MF_END)
            return menu;
    }
}

Menu* MenuOrFail(HMENU hMenu)
{
    Menu* m = Menus().Get(hMenu);
    if (m == nullptr)
        SetLastError(ERROR_INVALID_MENU_HANDLE);
    return m;
}

} // namespace

HMENU WINAPI LoadMenuW(HINSTANCE, LPCWSTR lpMenuName)
{
    const posix::res::Resource* r = FindResourceOrFail(kMenuType, lpMenuName);
    if (r == nullptr)
        return nullptr;
    Reader in(r->data);
    WORD version = 0, headerSize = 0;
    // Only the standard template (version 0); the extended one is not used here.
    if (!in.Word(version) || !in.Word(headerSize) || version != 0 || headerSize != 0)
    {
        SetLastError(ERROR_INVALID_DATA);
        return nullptr;
    }
    HMENU menu = ParseLevel(in, 0);
    // ParseLevel reports failure only by null, so the error code is set here.
    if (menu == nullptr)
        SetLastError(ERROR_INVALID_DATA);
    return menu;
}

BOOL WINAPI DestroyMenu(HMENU hMenu)
{
    if (MenuOrFail(hMenu) == nullptr)
        return FALSE;
    DestroyMenuOf(hMenu);
    return TRUE;
}

BOOL WINAPI IsMenu(HMENU hMenu)
{
    return Menus().Get(hMenu) != nullptr ? TRUE : FALSE;
}

int WINAPI GetMenuItemCount(HMENU hMenu)
{
    Menu* m = MenuOrFail(hMenu);
    return m == nullptr ? -1 : static_cast<int>(m->items.size());
}

HMENU WINAPI GetSubMenu(HMENU hMenu, int nPos)
{
    Menu* m = MenuOrFail(hMenu);
    if (m == nullptr || nPos < 0 || nPos >= static_cast<int>(m->items.size()))
        return nullptr;
    return m->items[static_cast<std::size_t>(nPos)].popup;
}

UINT WINAPI GetMenuItemID(HMENU hMenu, int nPos)
{
    Menu* m = MenuOrFail(hMenu);
    if (m == nullptr || nPos < 0 || nPos >= static_cast<int>(m->items.size()))
        return static_cast<UINT>(-1);
    const MenuItem& item = m->items[static_cast<std::size_t>(nPos)];
    // A popup item has no id and gives -1, the same answer as a bad position.
    return item.popup != nullptr ? static_cast<UINT>(-1) : item.id;
}
