// A movable global block that a routine allocates for its own use and keeps locked: unlocked
// and freed on every way out unless handed to the caller.
#pragma once

#include "afxwin.h"

#include <span>
#include <utility>

namespace image
{

class LockedBlock
{
public:
    // A zero-filled block of nBytes, locked; Ok() is false when either step failed.
    explicit LockedBlock(SIZE_T nBytes) : m_hBlock(::GlobalAlloc(GHND, nBytes)), m_nSize(nBytes)
    {
        Lock();
    }
    ~LockedBlock()
    {
        Unlock();
        if (m_hBlock != nullptr)
            ::GlobalFree(m_hBlock);
    }
    LockedBlock(const LockedBlock&) = delete;
    LockedBlock& operator=(const LockedBlock&) = delete;

    bool Ok() const { return m_pData != nullptr; }
    std::span<BYTE> Bytes() const { return {m_pData, m_pData != nullptr ? m_nSize : 0}; }

    // Unlocks, grows the block to nBytes with GlobalReAlloc (the block may move; added bytes
    // are not zeroed) and locks it again. False when it cannot: the block as it was, or the
    // grown one that would not lock, is still owned and freed.
    bool Grow(SIZE_T nBytes)
    {
        Unlock();
        const HGLOBAL hGrown = ::GlobalReAlloc(m_hBlock, nBytes, 0);
        if (hGrown == nullptr)
            return false;
        m_hBlock = hGrown;
        m_nSize = nBytes;
        Lock();
        return Ok();
    }

    // The block, unlocked, for the caller to own.
    HGLOBAL Release()
    {
        Unlock();
        return std::exchange(m_hBlock, nullptr);
    }

private:
    void Lock()
    {
        if (m_hBlock != nullptr)
            m_pData = static_cast<BYTE*>(::GlobalLock(m_hBlock));
    }
    void Unlock()
    {
        if (m_pData != nullptr)
            ::GlobalUnlock(m_hBlock);
        m_pData = nullptr;
    }

    HGLOBAL m_hBlock;
    SIZE_T m_nSize;
    BYTE* m_pData = nullptr;
};

} // namespace image
