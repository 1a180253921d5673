// Kernel object handles (files): table entries with values that are never reused, so a closed
// or foreign handle is detected.
#pragma once

#include "windef.h"

#include <cstddef>
#include <memory>

namespace posix::kernel
{

class KernelObject
{
public:
    virtual ~KernelObject() = default;
};

HANDLE InsertHandle(std::shared_ptr<KernelObject> object);
// The object, or null when the handle is not open or names another kind of object.
std::shared_ptr<KernelObject> FindHandle(HANDLE handle);
// False when the handle was not open.
bool RemoveHandle(HANDLE handle);
std::size_t OpenHandleCount();

template <class T> std::shared_ptr<T> FindHandleOf(HANDLE handle)
{
    return std::dynamic_pointer_cast<T>(FindHandle(handle));
}

} // namespace posix::kernel
