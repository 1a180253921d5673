// What tests may change in the kernel, and nothing else does: by default every hook is empty
// and changes nothing. The test interface (testing/) fills them in.
#pragma once

#include "windef.h"

#include <string>

namespace posix::kernel
{

// The calls a test can make fail.
enum class FaultPoint
{
    ReadFile,
    WriteFile,
    GetFileSize, // and GetFileSizeEx
    GlobalAlloc, // and GlobalReAlloc
    GlobalLock,
};

struct Hooks
{
    // The error the call at that point fails with, or ERROR_SUCCESS to let it run.
    DWORD (*fault)(FaultPoint point) = nullptr;
    // GlobalSize of a block allocated from now on is rounded up to a multiple of this; the
    // extra bytes are real.
    SIZE_T globalGranularity = 1;
    // What GetModuleFileNameW reports instead of the executable's path, when not empty.
    std::u16string moduleFileName;
};

Hooks& InstalledHooks();

// The error an installed fault hook makes the call at point fail with; ERROR_SUCCESS when none.
DWORD InjectedFault(FaultPoint point);

} // namespace posix::kernel
