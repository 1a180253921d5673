// Test interface of the kernel32 subset: overrides and failure injection that tests use to
// reach error paths. The program never calls it.
#pragma once

#include "kernel/resources.h"
#include "windef.h"

#include <cstddef>
#include <span>
#include <string>

namespace posixtest
{

// GetModuleFileNameW reports this path instead of the executable's; empty restores the real one.
void SetModuleFileName(std::u16string path);

// The next count GlobalAlloc / GlobalReAlloc calls fail (null, ERROR_NOT_ENOUGH_MEMORY).
void FailNextGlobalAllocs(int count);
// The next pass GlobalAlloc / GlobalReAlloc calls succeed, then count fail.
void FailGlobalAllocsAfter(int pass, int count);
// The next count GlobalLock calls on a live block fail (null, ERROR_DISCARDED).
void FailNextGlobalLocks(int count);
// The next pass GlobalLock calls on a live block succeed, then count fail.
void FailGlobalLocksAfter(int pass, int count);
// Injected allocation / lock failures not yet taken.
int PendingGlobalAllocFailures();
int PendingGlobalLockFailures();
// Blocks allocated from now on report GlobalSize rounded up to a multiple of granularity
// (1: exact, the default); the extra bytes are real and usable.
void SetGlobalSizeGranularity(SIZE_T granularity);
// Global memory blocks allocated and not yet freed.
std::size_t LiveGlobalBlocks();

// The next count calls of that kind fail with the given error code.
void FailNextReadFile(int count, DWORD error);
// The next pass ReadFile calls succeed, then count fail with the given error.
void FailReadFileAfter(int pass, int count, DWORD error);
// Injected ReadFile failures not yet taken.
int PendingReadFileFailures();
void FailNextWriteFile(int count, DWORD error);
void FailNextGetFileSize(int count, DWORD error); // GetFileSize and GetFileSizeEx
// Kernel handles (files) open now.
std::size_t OpenKernelHandles();

// The executable's resources are this table (which must outlive its use) instead of the
// program's; tests that need the program's own link its table (splashres).
void UseResources(std::span<const posix::res::Resource> table);

// Clears every override and pending failure above.
void ResetKernel();

} // namespace posixtest
