// What tests may change or watch in GDI, and nothing else does: by default every hook is
// empty. The test interface (testing/) fills them in.
#pragma once

namespace posix::gdi
{

struct Hooks
{
    // Asked before each object or DC is made; true refuses it, as out of memory.
    bool (*refuseCreation)() = nullptr;
    // Called by each RealizePalette that finds a palette to realize.
    void (*realizing)() = nullptr;
    // Asked by each uncompressed sizing call of GetDIBits; true makes it report biSizeImage 0.
    bool (*reportsNoSize)() = nullptr;
};

Hooks& InstalledHooks();

} // namespace posix::gdi
