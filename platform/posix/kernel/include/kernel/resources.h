// The executable's resources on POSIX, in Win32's binary resource formats (RT_BITMAP holds a
// packed DIB, RT_STRING blocks of 16 counted strings, RT_ACCELERATOR 8-byte entries, RT_MENU
// and RT_DIALOG standard templates, RT_GROUP_ICON and RT_ICON as in an .exe). The table
// generated from res/SplashWnd.rc hands itself over when the executable starts; an
// executable that links no table has none.
#pragma once

#include "windef.h"

#include <cstddef>
#include <span>

namespace posix::res
{

struct Resource
{
    WORD type; // RT_* numeric type
    WORD id;
    std::span<const BYTE> data;
    // RT_BITMAP: the picture's pixels as a 32-bit device bitmap holds them (top-down rows of
    // B,G,R,0), made at build time so that loading it on such a display decodes nothing;
    // empty when none was made.
    std::span<const BYTE> pixels32{};
};

// Every resource of this executable.
std::span<const Resource> ModuleResources();

// From now on the executable's resources are these; the table must outlive their use.
void UseModuleResources(std::span<const Resource> table);

// The resource of that type and id, or null.
const Resource* Find(WORD type, WORD id);

} // namespace posix::res
