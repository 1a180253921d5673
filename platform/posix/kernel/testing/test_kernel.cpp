// The kernel's part of the test interface: failures injected through the kernel's hooks,
// overrides, counts and the reset.
#include "test_kernel.h"

#include "winbase.h"

#include "global_memory.h"
#include "handle_table.h"
#include "hooks.h"
#include "injection.h"

#include <algorithm>

namespace
{

using posix::kernel::FaultPoint;

// Calls that still succeed, then calls that fail with error.
struct Injection : posixtest::Injection
{
    // What TakeFault reports for a call that is due to fail.
    DWORD error = ERROR_SUCCESS;
};

struct Faults
{
    Injection read;
    Injection write;
    Injection size;
    Injection allocs;
    Injection locks;
};

Faults& State()
{
    // Shared by the injectors, the fault hook, the pending counts and ResetKernel.
    static Faults faults;
    return faults;
}

Injection& At(FaultPoint point)
{
    Faults& f = State();
    switch (point)
    {
    case FaultPoint::ReadFile:
        return f.read;
    case FaultPoint::WriteFile:
        return f.write;
    case FaultPoint::GetFileSize:
        return f.size;
    case FaultPoint::GlobalAlloc:
        return f.allocs;
    // Leaves the switch for the return below, so that every path returns a reference.
    case FaultPoint::GlobalLock:
        break;
    }
    return f.locks;
}

DWORD TakeFault(FaultPoint point)
{
    Injection& injection = At(point);
    // Take changes the counters, so it must run once per kernel call. With pass 1 and count 2,
    // four calls give success, error, error, success.
    return injection.Take() ? injection.error : ERROR_SUCCESS;
}

// error must not be ERROR_SUCCESS: TakeFault uses that value for "no fault", so the count would
// drop without a failure being reported.
void Inject(FaultPoint point, int pass, int count, DWORD error)
{
    // Replaces the whole plan for this point; failures left from an earlier one are dropped, not
    // added to. Other points keep theirs.
    At(point) = {{pass, count}, error};
    // Set on each injection because ResetKernel clears the hooks.
    posix::kernel::InstalledHooks().fault = TakeFault;
}

} // namespace

namespace posixtest
{

void SetModuleFileName(std::u16string path)
{
    posix::kernel::InstalledHooks().moduleFileName = std::move(path);
}

void FailNextGlobalAllocs(int count)
{
    FailGlobalAllocsAfter(0, count);
}

void FailGlobalAllocsAfter(int pass, int count)
{
    Inject(FaultPoint::GlobalAlloc, pass, count, ERROR_NOT_ENOUGH_MEMORY);
}

void FailNextGlobalLocks(int count)
{
    FailGlobalLocksAfter(0, count);
}

void FailGlobalLocksAfter(int pass, int count)
{
    Inject(FaultPoint::GlobalLock, pass, count, ERROR_DISCARDED);
}

int PendingGlobalAllocFailures()
{
    // Counts failures still due, without the calls that pass first: after pass 2 and count 3, one
    // call later it is still 3.
    return State().allocs.count;
}

int PendingGlobalLockFailures()
{
    return State().locks.count;
}

void SetGlobalSizeGranularity(SIZE_T granularity)
{
    // Zero is raised to 1, so the hook never receives a granularity of 0 from here.
    posix::kernel::InstalledHooks().globalGranularity = std::max<SIZE_T>(granularity, 1);
}

std::size_t LiveGlobalBlocks()
{
    return posix::kernel::LiveGlobalBlockCount();
}

void FailNextReadFile(int count, DWORD error)
{
    FailReadFileAfter(0, count, error);
}

void FailReadFileAfter(int pass, int count, DWORD error)
{
    Inject(FaultPoint::ReadFile, pass, count, error);
}

int PendingReadFileFailures()
{
    return State().read.count;
}

void FailNextWriteFile(int count, DWORD error)
{
    // Starts with the very next call, as pass is 0.
    Inject(FaultPoint::WriteFile, 0, count, error);
}

void FailNextGetFileSize(int count, DWORD error)
{
    Inject(FaultPoint::GetFileSize, 0, count, error);
}

std::size_t OpenKernelHandles()
{
    return posix::kernel::OpenHandleCount();
}

void UseResources(std::span<const posix::res::Resource> table)
{
    posix::res::UseModuleResources(table);
}

void ResetKernel()
{
    // Clears the plans and the hooks together. The module file name and the granularity live in
    // the hooks, so those overrides go as well.
    State() = {};
    posix::kernel::InstalledHooks() = {};
}

} // namespace posixtest
