/*
 * Keeps open kernel objects in one process-wide map from handle value to shared pointer, which
 * insertion, look-up and removal all go through.
 */
#include "handle_table.h"

#include <cstdint>
#include <unordered_map>

namespace posix::kernel
{
namespace
{

// Multiples of four, as Windows hands out, starting clear of the pseudo-handles.
constexpr std::uintptr_t kFirstHandle = 0x100;
constexpr std::uintptr_t kHandleStep = 4;

struct HandleTable
{
    std::unordered_map<std::uintptr_t, std::shared_ptr<KernelObject>> objects;
    std::uintptr_t next = kFirstHandle;
};

HandleTable& Table()
{
    // Built on first use, so a call made during static initialisation finds it ready.
    static HandleTable table;
    return table;
}

} // namespace

HANDLE InsertHandle(std::shared_ptr<KernelObject> object)
{
    HandleTable& t = Table();
    const std::uintptr_t value = t.next;
    // Only moves forward, even after a removal, so a closed handle's value is not given out again:
    // 0x100, 0x104, 0x108.
    t.next += kHandleStep;
    t.objects.emplace(value, std::move(object));
    return reinterpret_cast<HANDLE>(value);
}

// The returned pointer shares ownership, so the object outlives a RemoveHandle made while the
// caller still uses it.
std::shared_ptr<KernelObject> FindHandle(HANDLE handle)
{
    HandleTable& t = Table();
    const auto it = t.objects.find(reinterpret_cast<std::uintptr_t>(handle));
    return it != t.objects.end() ? it->second : nullptr;
}

bool RemoveHandle(HANDLE handle)
{
    std::shared_ptr<KernelObject>
        released; // destroyed after the erase: it may close handles itself
    HandleTable& t = Table();
    const auto it = t.objects.find(reinterpret_cast<std::uintptr_t>(handle));
    if (it == t.objects.end())
        return false;
    released = std::move(it->second);
    t.objects.erase(it);
    return true;
}

std::size_t OpenHandleCount()
{
    return Table().objects.size();
}

} // namespace posix::kernel
