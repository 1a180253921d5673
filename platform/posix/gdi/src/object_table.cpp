// The GDI handle table.
#include "display/pixel_format.h"
#include "gdi_limits.h"
#include "hooks.h"
#include "objects.h"

#include <unordered_map>

// Keeps GDI objects in one table, made on first use, and hands out numbers as handles. Insert and
// InsertStock both end in Add, but only Insert can be refused by the creation hook and only
// InsertStock marks the handle as stock. Lookup turns a handle back into a pointer to the stored
// object. Pixel memory is set up separately, zeroed by MakeSurface or borrowed by MakeSurfaceOver.
void WINAPI SetLastError(DWORD code);

namespace posix::gdi
{
namespace
{

// Handles live in a range of their own, so that stray small integers and user32's window
// handles never name a GDI object.
constexpr std::uintptr_t kHandleBase = 0x6D10'0000;

struct Table
{
    std::unordered_map<std::uintptr_t, Object> objects;
    std::unordered_map<std::uintptr_t, bool> stock;
    std::uintptr_t nextSerial = 1;
};

Table& State()
{
    static Table table;
    return table;
}

HGDIOBJ Add(Object object, bool stock)
{
    Table& table = State();
    // The first handle is 0x6D100004, the next 0x6D100008. The serial only grows, so an erased
    // object's handle does not come to name a newer one.
    const std::uintptr_t value = kHandleBase + table.nextSerial++ * 4;
    table.objects.emplace(value, std::move(object));
    if (stock)
        table.stock.emplace(value, true);
    return reinterpret_cast<HGDIOBJ>(value);
}

} // namespace

bool MakeSurface(Surface& surface, int width, int height, int bitsPerPixel)
{
    const long long stride =
        width > 0 ? static_cast<long long>(display::RowStride(static_cast<size_t>(width),
                                                              static_cast<size_t>(bitsPerPixel)))
                  : 0;
    // The product is taken in long long, since an int could overflow before the limit is compared.
    if (width <= 0 || height <= 0 || stride * height > kMaxSurfaceBytes)
    {
        SetError(kErrorInvalidParameter);
        return false;
    }
    surface.bits = PixelBytes::TryZeroed(static_cast<size_t>(stride * height));
    if (surface.bits.empty())
    {
        SetError(kErrorNotEnoughMemory);
        return false;
    }
    surface.width = width;
    surface.height = height;
    surface.bitsPerPixel = bitsPerPixel;
    surface.stride = static_cast<int>(stride);
    return true;
}

// The pixels must outlive the surface and match its size exactly: 3 by 2 at 32 bpp takes 24 bytes.
// Failure sets no error, unlike MakeSurface.
bool MakeSurfaceOver(Surface& surface, int width, int height, int bitsPerPixel,
                     std::span<const BYTE> pixels)
{
    if (width <= 0 || height <= 0)
        return false;
    const size_t stride =
        display::RowStride(static_cast<size_t>(width), static_cast<size_t>(bitsPerPixel));
    if (pixels.size() != stride * static_cast<size_t>(height))
        return false;
    surface.bits = PixelBytes::Borrowed(pixels);
    surface.width = width;
    surface.height = height;
    surface.bitsPerPixel = bitsPerPixel;
    surface.stride = static_cast<int>(stride);
    return true;
}

HGDIOBJ Insert(Object object)
{
    if (const auto refuse = InstalledHooks().refuseCreation; refuse && refuse())
    {
        SetError(kErrorNotEnoughMemory);
        return nullptr;
    }
    return Add(std::move(object), false);
}

HGDIOBJ InsertStock(Object object)
{
    return Add(std::move(object), true);
}

// An unknown handle is ignored. Stock handles are not spared here, so a caller that must keep them
// asks IsStock first.
void Erase(HGDIOBJ handle)
{
    State().objects.erase(reinterpret_cast<std::uintptr_t>(handle));
}

Object* Lookup(const void* handle)
{
    auto& objects = State().objects;
    const auto found = objects.find(reinterpret_cast<std::uintptr_t>(handle));
    // The map keeps its elements in place when it grows, so this pointer holds until that object
    // is erased.
    return found == objects.end() ? nullptr : &found->second;
}

bool IsStock(const void* handle)
{
    return State().stock.contains(reinterpret_cast<std::uintptr_t>(handle));
}

void SetError(DWORD code)
{
    ::SetLastError(code);
}

void ForEachObject(const std::function<void(HGDIOBJ, const Object&)>& visit)
{
    const Table& table = State();
    for (const auto& [value, object] : table.objects)
    {
        // The visitor must not insert or erase objects, which could invalidate the iteration.
        if (!table.stock.contains(value))
            visit(reinterpret_cast<HGDIOBJ>(value), object);
    }
}

Hooks& InstalledHooks()
{
    static Hooks hooks;
    return hooks;
}

} // namespace posix::gdi
