// Ownership of movable global memory blocks inside the image library: a block that a routine
// allocates for itself is freed on every way out, and a lock is undone with its scope.
#pragma once

#include "afxwin.h"

#include <utility>

namespace image
{

// Owns an HGLOBAL; frees it unless released to the caller.
class GlobalBlock
{
public:
    GlobalBlock() = default;
    explicit GlobalBlock(HGLOBAL hBlock) : m_hBlock(hBlock) {}
    static GlobalBlock Allocate(SIZE_T nBytes) { return GlobalBlock(::GlobalAlloc(GHND, nBytes)); }
    ~GlobalBlock()
    {
        if (m_hBlock != nullptr)
            ::GlobalFree(m_hBlock);
    }
    GlobalBlock(GlobalBlock&& other) noexcept : m_hBlock(std::exchange(other.m_hBlock, nullptr)) {}
    GlobalBlock& operator=(GlobalBlock&&) = delete;

    HGLOBAL Get() const { return m_hBlock; }
    explicit operator bool() const { return m_hBlock != nullptr; }
    HGLOBAL Release() { return std::exchange(m_hBlock, nullptr); }

private:
    HGLOBAL m_hBlock = nullptr;
};

// Locks a block for its scope; Data() is null when the lock failed.
class GlobalLockScope
{
public:
    explicit GlobalLockScope(HGLOBAL hBlock)
        : m_hBlock(hBlock), m_pData(static_cast<BYTE*>(::GlobalLock(hBlock)))
    {
    }
    ~GlobalLockScope()
    {
        if (m_pData != nullptr)
            ::GlobalUnlock(m_hBlock);
    }
    GlobalLockScope(const GlobalLockScope&) = delete;
    GlobalLockScope& operator=(const GlobalLockScope&) = delete;

    BYTE* Data() const { return m_pData; }

private:
    HGLOBAL m_hBlock;
    BYTE* m_pData;
};

} // namespace image
