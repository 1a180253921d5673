// The user objects loaded from resources, for the files that make them and for leak counts.
#pragma once

#include "handle_table.h"
#include "state.h"

#include <string>
#include <vector>

namespace posix::res
{
struct Resource;
}

namespace posix::user
{

struct MenuItem
{
    UINT flags = 0;
    UINT id = 0;
    std::u16string text;
    HMENU popup = nullptr;
};

struct Menu
{
    std::vector<MenuItem> items;
};

struct AcceleratorTable
{
    std::vector<ACCEL> entries;
};

struct Icon
{
    WORD resourceId = 0;
    int width = 0;
    int height = 0;
};

HandleTable<HMENU, Menu>& Menus();
HandleTable<HACCEL, AcceleratorTable>& Accelerators();
HandleTable<HICON, Icon>& Icons();

WORD ResourceId(LPCWSTR name);
const posix::res::Resource* FindResourceOrFail(WORD type, LPCWSTR name);

} // namespace posix::user
