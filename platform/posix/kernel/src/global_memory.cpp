// Global memory blocks. A fixed block's handle is its address; a moveable block's handle is a
// table entry that is never reused, so a stale handle is detected. Bytes a call adds without
// GMEM_ZEROINIT are filled with a non-zero pattern so that callers relying on zeroes show up.
// Storage comes zeroed, so GMEM_ZEROINIT costs nothing for new storage.
#include "winbase.h"

#include "common/zeroed_bytes.h"

#include "kernel/kernel_limits.h"
#include "global_memory.h"
#include "hooks.h"

#include <algorithm>
#include <cstring>
#include <unordered_map>

namespace
{

constexpr int kUninitialisedFill = 0xCD;
// Moveable handles: never a heap address (malloc returns 16-byte aligned addresses).
constexpr std::uintptr_t kHandleBase = 0x1000'0000'0008;
constexpr std::uintptr_t kHandleStep = 0x10;

struct Block
{
    posix::ZeroedBytes storage; // empty while a moveable block is discarded
    SIZE_T size = 0;            // what GlobalSize reports
    SIZE_T capacity = 0;        // bytes in storage
    bool moveable = false;
    bool discardable = false;
    UINT lockCount = 0;
};

struct GlobalState
{
    std::unordered_map<std::uintptr_t, Block> blocks; // by handle value
    std::unordered_map<const void*, std::uintptr_t> handleOfAddress;
    std::uintptr_t nextHandle = kHandleBase;
};

GlobalState& State()
{
    static GlobalState state;
    return state;
}

std::uintptr_t Key(const void* p)
{
    return reinterpret_cast<std::uintptr_t>(p);
}
HGLOBAL AsHandle(std::uintptr_t key)
{
    return reinterpret_cast<HGLOBAL>(key);
}

SIZE_T Rounded(SIZE_T bytes)
{
    const SIZE_T granularity =
        std::max<SIZE_T>(posix::kernel::InstalledHooks().globalGranularity, 1);
    return (bytes + granularity - 1) / granularity * granularity;
}

bool AllocFails()
{
    return posix::kernel::InjectedFault(posix::kernel::FaultPoint::GlobalAlloc) != ERROR_SUCCESS;
}

posix::ZeroedBytes NewStorage(SIZE_T bytes)
{
    return posix::TryZeroedBytes(std::max<SIZE_T>(bytes, 1));
}

// Fills the bytes from offset from to the block's size; zeroed is true when they are still
// as new storage came, zero.
void FillAdded(Block& block, SIZE_T from, UINT flags, bool zeroed)
{
    if (block.size <= from || (zeroed && (flags & GMEM_ZEROINIT)))
        return;
    std::memset(block.storage.data() + from, (flags & GMEM_ZEROINIT) ? 0 : kUninitialisedFill,
                block.size - from);
}

// The lookups fail with ERROR_INVALID_HANDLE, as every call given a stale handle does.

// A handle as returned by GlobalAlloc / GlobalReAlloc.
Block* FindByHandle(GlobalState& s, HGLOBAL h)
{
    const auto it = s.blocks.find(Key(h));
    if (it == s.blocks.end())
    {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    return &it->second;
}

// A handle, or the address of a block's first byte.
std::uintptr_t FindKey(GlobalState& s, LPCVOID p)
{
    if (s.blocks.contains(Key(p)))
        return Key(p);
    const auto it = s.handleOfAddress.find(p);
    if (it == s.handleOfAddress.end())
    {
        SetLastError(ERROR_INVALID_HANDLE);
        return 0;
    }
    return it->second;
}

void Forget(GlobalState& s, Block& block)
{
    if (!block.storage.empty())
        s.handleOfAddress.erase(block.storage.data());
}

void Remember(GlobalState& s, std::uintptr_t key, Block& block)
{
    if (!block.storage.empty())
        s.handleOfAddress[block.storage.data()] = key;
}

} // namespace

HGLOBAL WINAPI GlobalAlloc(UINT uFlags, SIZE_T dwBytes)
{
    GlobalState& s = State();
    if (AllocFails() || dwBytes > posix::kernel::kMaxBlockSize)
    {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    Block block;
    block.moveable = (uFlags & GMEM_MOVEABLE) != 0;
    block.discardable = (uFlags & GMEM_DISCARDABLE) != 0;
    block.size = Rounded(dwBytes);
    // A moveable block of size 0 starts out discarded.
    if (!block.moveable || block.size > 0)
    {
        block.storage = NewStorage(block.size);
        if (block.storage.empty())
        {
            SetLastError(ERROR_NOT_ENOUGH_MEMORY);
            return nullptr;
        }
        block.capacity = std::max<SIZE_T>(block.size, 1);
        FillAdded(block, 0, uFlags, true);
    }
    std::uintptr_t key = 0;
    if (block.moveable)
    {
        key = s.nextHandle;
        s.nextHandle += kHandleStep;
    }
    else
    {
        key = Key(block.storage.data());
    }
    Block& stored = s.blocks.emplace(key, std::move(block)).first->second;
    Remember(s, key, stored);
    return AsHandle(key);
}

HGLOBAL WINAPI GlobalReAlloc(HGLOBAL hMem, SIZE_T dwBytes, UINT uFlags)
{
    GlobalState& s = State();
    Block* block = FindByHandle(s, hMem);
    if (block == nullptr)
        return nullptr;
    if (uFlags & GMEM_MODIFY)
    {
        block->discardable = (uFlags & GMEM_DISCARDABLE) != 0;
        if (block->moveable || !(uFlags & GMEM_MOVEABLE))
            return hMem;
        // A fixed block becomes moveable: same bytes, a new handle.
        Block changed = std::move(*block);
        Forget(s, changed);
        s.blocks.erase(Key(hMem));
        changed.moveable = true;
        const std::uintptr_t key = s.nextHandle;
        s.nextHandle += kHandleStep;
        Block& stored = s.blocks.emplace(key, std::move(changed)).first->second;
        Remember(s, key, stored);
        return AsHandle(key);
    }
    if (AllocFails() || dwBytes > posix::kernel::kMaxBlockSize)
    {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    if (dwBytes == 0 && block->moveable)
    {
        // Size 0 discards a moveable block, which a lock forbids.
        if (block->lockCount > 0)
        {
            SetLastError(ERROR_INVALID_PARAMETER);
            return nullptr;
        }
        Forget(s, *block);
        block->storage = {};
        block->size = block->capacity = 0;
        return hMem;
    }
    const SIZE_T oldSize = block->size;
    const SIZE_T newSize = Rounded(dwBytes);
    if (newSize <= block->capacity && !block->storage.empty())
    {
        block->size = newSize;
        FillAdded(*block, oldSize, uFlags, false);
        return hMem;
    }
    // Growing past the storage moves the bytes: allowed for an unlocked moveable block, and with
    // GMEM_MOVEABLE for any block; otherwise the block could only grow in place.
    const bool mayMove = (block->moveable && block->lockCount == 0) || (uFlags & GMEM_MOVEABLE);
    if (!mayMove)
    {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    auto storage = NewStorage(newSize);
    if (storage.empty())
    {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    if (!block->storage.empty())
        std::memcpy(storage.data(), block->storage.data(), std::min(oldSize, newSize));
    Forget(s, *block);
    block->storage = std::move(storage);
    block->size = block->capacity = newSize;
    FillAdded(*block, oldSize, uFlags, true);
    if (block->moveable)
    {
        Remember(s, Key(hMem), *block);
        return hMem;
    }
    // A fixed block's handle is its address, so it changes with the move.
    Block moved = std::move(*block);
    s.blocks.erase(Key(hMem));
    const std::uintptr_t key = Key(moved.storage.data());
    Block& stored = s.blocks.emplace(key, std::move(moved)).first->second;
    Remember(s, key, stored);
    return AsHandle(key);
}

LPVOID WINAPI GlobalLock(HGLOBAL hMem)
{
    GlobalState& s = State();
    Block* block = FindByHandle(s, hMem);
    if (block == nullptr)
        return nullptr;
    if (posix::kernel::InjectedFault(posix::kernel::FaultPoint::GlobalLock) != ERROR_SUCCESS ||
        block->storage.empty())
    {
        SetLastError(ERROR_DISCARDED);
        return nullptr;
    }
    if (block->moveable)
        ++block->lockCount;
    return block->storage.data();
}

BOOL WINAPI GlobalUnlock(HGLOBAL hMem)
{
    GlobalState& s = State();
    Block* block = FindByHandle(s, hMem);
    if (block == nullptr)
        return FALSE;
    // Fixed blocks have no lock count; Windows answers TRUE for them.
    if (!block->moveable)
        return TRUE;
    if (block->lockCount == 0)
    {
        SetLastError(ERROR_NOT_LOCKED);
        return FALSE;
    }
    if (--block->lockCount > 0)
        return TRUE;
    SetLastError(NO_ERROR);
    return FALSE;
}

HGLOBAL WINAPI GlobalFree(HGLOBAL hMem)
{
    if (hMem == nullptr)
        return nullptr;
    GlobalState& s = State();
    Block* block = FindByHandle(s, hMem);
    if (block == nullptr)
        return hMem;
    // A locked block is freed too, as on Windows.
    Forget(s, *block);
    s.blocks.erase(Key(hMem));
    return nullptr;
}

SIZE_T WINAPI GlobalSize(HGLOBAL hMem)
{
    GlobalState& s = State();
    const std::uintptr_t key = FindKey(s, hMem);
    if (key == 0)
        return 0;
    return s.blocks.at(key).size;
}

UINT WINAPI GlobalFlags(HGLOBAL hMem)
{
    GlobalState& s = State();
    const std::uintptr_t key = FindKey(s, hMem);
    if (key == 0)
        return GMEM_INVALID_HANDLE;
    const Block& block = s.blocks.at(key);
    UINT flags = std::min(block.lockCount, GMEM_LOCKCOUNT);
    if (block.discardable)
        flags |= GMEM_DISCARDABLE;
    if (block.moveable && block.storage.empty())
        flags |= GMEM_DISCARDED;
    return flags;
}

namespace posix::kernel
{

std::size_t LiveGlobalBlockCount()
{
    return State().blocks.size();
}

} // namespace posix::kernel
