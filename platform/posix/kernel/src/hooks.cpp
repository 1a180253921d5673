/*
 * Holds the process's one set of hooks and asks the fault hook, if installed, for an error.
 */
#include "hooks.h"

#include "winbase.h"

namespace posix::kernel
{

Hooks& InstalledHooks()
{
    static Hooks hooks;
    return hooks;
}

DWORD InjectedFault(FaultPoint point)
{
    const auto fault = InstalledHooks().fault;
    return fault ? fault(point) : ERROR_SUCCESS;
}

} // namespace posix::kernel
