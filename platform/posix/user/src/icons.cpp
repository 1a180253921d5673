// Icons and cursors. Stock ones (null instance, IDI_*/IDC_*) are constant handles; resource
// icons are validated through RT_GROUP_ICON and shared, one handle per resource, as LoadIconW's
// are on Windows.
#include "internal.h"
#include "metrics.h"
#include "objects.h"

#include "kernel/resources.h"

#include <cstdlib>

namespace posix::user
{

// Hands out icon and cursor handles without decoding any image. A null instance leads to Stock,
// which builds the handle from a tag and the id and stores nothing. Otherwise LoadIconW goes
// through LoadResourceIcon, which chooses an entry of the icon group, stores its size in the Icons
// table and remembers the handle by resource id for later loads.
HandleTable<HICON, Icon>& Icons()
{
    static HandleTable<HICON, Icon> table(0x4943); // "IC"
    return table;
}

} // namespace posix::user

using namespace posix::user;

namespace
{

constexpr WORD kFirstStockId = 32512;
constexpr WORD kLastStockId = 32650;
constexpr std::uintptr_t kStockIconTag = 0x5349ull << 32;   // "SI"
constexpr std::uintptr_t kStockCursorTag = 0x5343ull << 32; // "SC"
constexpr WORD kGroupIcon = 14;
constexpr WORD kIcon = 3;
constexpr WORD kGroupCursor = 12;
constexpr std::size_t kGroupHeader = 6;
constexpr std::size_t kGroupEntry = 14;

// Resource words are little-endian: bytes 0x20, 0x01 give 0x0120. The caller must have checked
// that at + 1 lies inside the data.
WORD Word(std::span<const BYTE> d, std::size_t at)
{
    return static_cast<WORD>(d[at] | (d[at + 1] << 8));
}

std::map<WORD, HICON>& SharedIcons()
{
    static std::map<WORD, HICON> shared;
    return shared;
}

HICON LoadResourceIcon(WORD id)
{
    // A remembered handle counts only while the table still holds it; after a removal the icon is
    // loaded again and the entry overwritten.
    if (auto it = SharedIcons().find(id); it != SharedIcons().end() && Icons().Get(it->second))
        return it->second;
    const posix::res::Resource* group = FindResourceOrFail(kGroupIcon, MAKEINTRESOURCEW(id));
    if (group == nullptr)
        return nullptr;
    std::span<const BYTE> d = group->data;
    // A group starts with a reserved word of 0, then the type, where 1 means icons, then the entry
    // count.
    if (d.size() < kGroupHeader || Word(d, 0) != 0 || Word(d, 2) != 1)
    {
        SetLastError(ERROR_RESOURCE_DATA_NOT_FOUND);
        return nullptr;
    }
    WORD count = Word(d, 4);
    // The entry nearest the system icon size, as LoadIconW picks it.
    int best = -1, bestDistance = 0, bestWidth = 0, bestHeight = 0;
    for (WORD i = 0; i < count; ++i)
    {
        std::size_t at = kGroupHeader + i * kGroupEntry;
        // The count comes from the data, so each entry is checked against the real size. Entry 2
        // starts at 6 + 2 * 14 = 34 and needs 48 bytes; if they are not there, the scan ends with
        // the entries seen so far.
        if (at + kGroupEntry > d.size())
            break;
        // The size is stored in one byte, so 256 is written as 0.
        int width = d[at] == 0 ? 256 : d[at];
        int height = d[at + 1] == 0 ? 256 : d[at + 1];
        WORD iconId = Word(d, at + 12);
        // An entry whose image is absent must not win, however well its size fits.
        if (posix::res::Find(kIcon, iconId) == nullptr)
            continue;
        int distance = std::abs(width - kIconSize) + std::abs(height - kIconSize);
        // The strict comparison keeps the earlier entry on a tie: 16x16 and 48x48 are both 32 away
        // from 32x32, so whichever comes first is taken.
        if (best < 0 || distance < bestDistance)
        {
            best = i;
            bestDistance = distance;
            bestWidth = width;
            bestHeight = height;
        }
    }
    if (best < 0)
    {
        SetLastError(ERROR_RESOURCE_DATA_NOT_FOUND);
        return nullptr;
    }
    HICON icon = Icons().Add(std::make_unique<Icon>(Icon{id, bestWidth, bestHeight}));
    SharedIcons()[id] = icon;
    return icon;
}

HICON Stock(std::uintptr_t tag, LPCWSTR name)
{
    WORD id = ResourceId(name);
    if (!IS_INTRESOURCE(name) || id < kFirstStockId || id > kLastStockId)
    {
        SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
        return nullptr;
    }
    // The id fills the low bits and the tag starts at bit 32, so an icon and a cursor with the
    // same id get different handles.
    return reinterpret_cast<HICON>(tag | id);
}

} // namespace

HICON WINAPI LoadIconW(HINSTANCE hInstance, LPCWSTR lpIconName)
{
    if (hInstance == nullptr)
        return Stock(kStockIconTag, lpIconName);
    WORD id = ResourceId(lpIconName);
    if (id == 0)
    {
        SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
        return nullptr;
    }
    return LoadResourceIcon(id);
}

HCURSOR WINAPI LoadCursorW(HINSTANCE hInstance, LPCWSTR lpCursorName)
{
    if (hInstance == nullptr)
        return Stock(kStockCursorTag, lpCursorName);
    // The program carries no cursor resources; a named one must exist to be found.
    FindResourceOrFail(kGroupCursor, lpCursorName);
    if (GetLastError() != ERROR_RESOURCE_TYPE_NOT_FOUND)
        SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
    return nullptr;
}
