/*
 * Checks the Win32 global memory calls: block life cycle, lock counting, resizing, stale handles
 * and injected failures. The fixture compares the number of live blocks before and after a test,
 * so blocks must be freed even where freeing is not the subject. Moveable blocks are reached by
 * locking the handle and keep that handle when resized, whereas a fixed block's handle is its
 * address and may change. Injected failures and the size granularity are set through the test
 * kernel and affect the calls that follow.
 */
#include <windows.h>

#include "test_kernel.h"

#include <algorithm>
#include <cstring>
#include <gtest/gtest.h>

namespace
{

class GlobalMemory : public ::testing::Test
{
protected:
    void SetUp() override { m_liveAtStart = posixtest::LiveGlobalBlocks(); }
    void TearDown() override
    {
        posixtest::ResetKernel();
        EXPECT_EQ(posixtest::LiveGlobalBlocks(), m_liveAtStart) << "a block leaked";
    }

    // Returns the block with its lock count back at zero, so a test that needs it locked must lock
    // it itself. The size has to be above zero, because a zero-size block cannot be locked.
    static HGLOBAL FilledBlock(SIZE_T size, BYTE value)
    {
        HGLOBAL h = GlobalAlloc(GHND, size);
        auto* p = static_cast<BYTE*>(GlobalLock(h));
        std::memset(p, value, size);
        GlobalUnlock(h);
        return h;
    }

private:
    std::size_t m_liveAtStart = 0;
};

bool AllEqual(const BYTE* p, SIZE_T n, BYTE value)
{
    return std::all_of(p, p + n, [value](BYTE b) { return b == value; });
}

TEST_F(GlobalMemory, MoveableBlockLifecycle)
{
    // 3 MB: storage mapped from the kernel rather than taken from the heap.
    for (const SIZE_T size : {1u, 3u, 40u, 1000u, 3u << 20})
    {
        HGLOBAL h = GlobalAlloc(GHND, size);
        ASSERT_NE(h, nullptr);
        EXPECT_EQ(GlobalSize(h), size);
        EXPECT_EQ(GlobalFlags(h), 0u);
        auto* p = static_cast<BYTE*>(GlobalLock(h));
        ASSERT_NE(p, nullptr);
        // A moveable handle is not an address; data can be reached only through the pointer from
        // GlobalLock.
        EXPECT_NE(static_cast<void*>(p), h);
        EXPECT_TRUE(AllEqual(p, size, 0));
        // With no other flag set, the value is the lock count alone: 0, then 1, then 2.
        EXPECT_EQ(GlobalFlags(h), 1u);
        EXPECT_EQ(GlobalLock(h), p);
        EXPECT_EQ(GlobalFlags(h), 2u);
        // The size can be asked for by the locked pointer as well as by the handle.
        EXPECT_EQ(GlobalSize(p), size);

        // Two locks are open. The first unlock leaves one and returns true; the second reaches
        // zero and returns false with NO_ERROR; the third has nothing to undo and fails with
        // ERROR_NOT_LOCKED. A false result therefore needs the last error to be understood.
        EXPECT_TRUE(GlobalUnlock(h));
        SetLastError(0xdeadbeef);
        EXPECT_FALSE(GlobalUnlock(h));
        EXPECT_EQ(GetLastError(), NO_ERROR) << "the count reached zero";
        EXPECT_FALSE(GlobalUnlock(h));
        EXPECT_EQ(GetLastError(), ERROR_NOT_LOCKED);
        EXPECT_EQ(GlobalFree(h), nullptr);
    }
}

// The handle is valid but has no storage behind it: locking fails, yet the handle must still be
// freed.
TEST_F(GlobalMemory, ZeroSizeMoveableBlockIsDiscarded)
{
    HGLOBAL h = GlobalAlloc(GHND, 0);
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(GlobalSize(h), 0u);
    EXPECT_EQ(GlobalFlags(h), GMEM_DISCARDED);
    SetLastError(0);
    EXPECT_EQ(GlobalLock(h), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_DISCARDED);
    EXPECT_FALSE(GlobalUnlock(h));
    EXPECT_EQ(GetLastError(), ERROR_NOT_LOCKED);
    EXPECT_EQ(GlobalFree(h), nullptr);
}

TEST_F(GlobalMemory, FixedBlockHandleIsItsAddress)
{
    HGLOBAL h = GlobalAlloc(GPTR, 3);
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(GlobalLock(h), h);
    EXPECT_TRUE(AllEqual(static_cast<BYTE*>(h), 3, 0));
    EXPECT_EQ(GlobalSize(h), 3u);
    // Still zero after the lock above, as fixed blocks keep no lock count.
    EXPECT_EQ(GlobalFlags(h), 0u);
    EXPECT_EQ(GlobalFree(h), nullptr);
}

TEST_F(GlobalMemory, FreeDetectsStaleAndForeignHandles)
{
    HGLOBAL h = GlobalAlloc(GHND, 16);
    ASSERT_NE(GlobalLock(h), nullptr);
    EXPECT_EQ(GlobalFree(h), nullptr) << "a locked block is freed too";
    SetLastError(0);
    // GlobalFree returns null on success and the handle itself on failure.
    EXPECT_EQ(GlobalFree(h), h);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
    EXPECT_EQ(GlobalLock(h), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
    EXPECT_EQ(GlobalSize(h), 0u);
    EXPECT_EQ(GlobalFlags(h), GMEM_INVALID_HANDLE);
    EXPECT_FALSE(GlobalUnlock(h));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);

    HGLOBAL again = GlobalAlloc(GHND, 16);
    EXPECT_NE(again, h) << "handles are not reused";
    GlobalFree(again);
    // The address of a local variable never came from the allocator, so it comes back as a
    // failure.
    int local = 0;
    EXPECT_EQ(GlobalFree(&local), static_cast<HGLOBAL>(&local));
    EXPECT_EQ(GlobalFree(nullptr), nullptr);
}

TEST_F(GlobalMemory, ReAllocKeepsContentsAndZeroesOnlyWhenAsked)
{
    struct Case
    {
        UINT flags;
        bool zeroed;
    };
    // Grown into new storage, then shrunk and grown again inside the storage it has, whose
    // bytes past the shrunk size are no longer as new storage came.
    for (const SIZE_T size : {SIZE_T{1000}, SIZE_T{3} << 20})
        for (const Case c : {Case{GMEM_MOVEABLE, false}, Case{0, false}, Case{GHND, true},
                             Case{GMEM_ZEROINIT, true}})
        {
            HGLOBAL h = FilledBlock(40, 0xA5);
            // In the first pass 40 bytes of 0xA5 survive the growth. The block is then cut to 3
            // bytes, so in the second pass just those 3 are certain to survive.
            for (const SIZE_T kept : {SIZE_T{40}, SIZE_T{3}})
            {
                ASSERT_EQ(GlobalReAlloc(h, size, c.flags), h) << c.flags;
                EXPECT_EQ(GlobalSize(h), size);
                auto* p = static_cast<BYTE*>(GlobalLock(h));
                EXPECT_TRUE(AllEqual(p, kept, 0xA5)) << c.flags;
                if (c.zeroed)
                    EXPECT_TRUE(AllEqual(p + kept, size - kept, 0)) << c.flags << " " << size;
                else
                    EXPECT_FALSE(AllEqual(p + kept, size - kept, 0))
                        << "added bytes must not look zeroed";
                // Dirties the added bytes. After the cut to 3, the storage behind them holds old
                // nonzero data, and the second growth has to clear it when zeroing is asked for.
                std::memset(p + kept, 0x5A, size - kept);
                GlobalUnlock(h);

                ASSERT_EQ(GlobalReAlloc(h, 3, c.flags), h);
                EXPECT_EQ(GlobalSize(h), 3u);
            }
            GlobalFree(h);
        }
}

TEST_F(GlobalMemory, ReAllocToAndFromZeroSize)
{
    HGLOBAL h = FilledBlock(40, 1);
    // Resizing to zero drops the storage but keeps the handle, which the later resize to 40 brings
    // back into use.
    ASSERT_EQ(GlobalReAlloc(h, 0, GMEM_MOVEABLE), h);
    EXPECT_EQ(GlobalSize(h), 0u);
    EXPECT_EQ(GlobalFlags(h), GMEM_DISCARDED);
    EXPECT_EQ(GlobalLock(h), nullptr);
    ASSERT_EQ(GlobalReAlloc(h, 40, GMEM_MOVEABLE), h);
    EXPECT_EQ(GlobalSize(h), 40u);
    // This lock stays open on purpose for the next check; the failed lock above did not add to the
    // count.
    EXPECT_NE(GlobalLock(h), nullptr);
    EXPECT_FALSE(GlobalReAlloc(h, 0, GMEM_MOVEABLE)) << "a locked block cannot be discarded";
    GlobalUnlock(h);
    GlobalFree(h);
}

TEST_F(GlobalMemory, LockedOrFixedBlocksMoveOnlyWithMoveable)
{
    HGLOBAL h = FilledBlock(40, 7);
    auto* p = static_cast<BYTE*>(GlobalLock(h));
    SetLastError(0);
    EXPECT_EQ(GlobalReAlloc(h, 100000, 0), nullptr) << "cannot grow in place";
    EXPECT_EQ(GetLastError(), ERROR_NOT_ENOUGH_MEMORY);
    EXPECT_TRUE(AllEqual(p, 40, 7)) << "the old block stays valid";
    // GMEM_MOVEABLE lets even a locked block move, so p may be stale from here on and is fetched
    // again before use.
    ASSERT_EQ(GlobalReAlloc(h, 100000, GMEM_MOVEABLE), h);
    GlobalUnlock(h);
    p = static_cast<BYTE*>(GlobalLock(h));
    EXPECT_TRUE(AllEqual(p, 40, 7));
    GlobalUnlock(h);
    GlobalFree(h);

    HGLOBAL fixed = GlobalAlloc(GPTR, 8);
    EXPECT_EQ(GlobalReAlloc(fixed, 100000, 0), nullptr);
    HGLOBAL moved = GlobalReAlloc(fixed, 100000, GMEM_MOVEABLE);
    ASSERT_NE(moved, nullptr);
    EXPECT_TRUE(AllEqual(static_cast<BYTE*>(moved), 8, 0));
    EXPECT_EQ(GlobalSize(moved), 100000u);
    // The block may also have grown in place. Freeing the old address is then skipped, as it would
    // free the live block.
    if (moved != fixed)
    {
        EXPECT_EQ(GlobalFree(fixed), fixed) << "the old address is stale";
    }
    GlobalFree(moved);
}

TEST_F(GlobalMemory, InjectedFailuresLeaveBlocksIntact)
{
    posixtest::FailNextGlobalAllocs(2);
    SetLastError(0);
    EXPECT_EQ(GlobalAlloc(GHND, 10), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_NOT_ENOUGH_MEMORY);
    HGLOBAL h = nullptr;
    {
        // Of the two failures queued above, one is still left; setting the count to zero lets
        // FilledBlock succeed. The single failure queued next is used up by GlobalReAlloc, which
        // shares the count with GlobalAlloc.
        posixtest::FailNextGlobalAllocs(0);
        h = FilledBlock(10, 9);
        posixtest::FailNextGlobalAllocs(1);
    }
    EXPECT_EQ(GlobalReAlloc(h, 20, GMEM_MOVEABLE), nullptr);
    EXPECT_EQ(GlobalSize(h), 10u);
    ASSERT_EQ(GlobalReAlloc(h, 20, GMEM_MOVEABLE), h) << "only the next call failed";

    posixtest::FailNextGlobalLocks(1);
    EXPECT_EQ(GlobalLock(h), nullptr);
    EXPECT_EQ(GlobalFlags(h), 0u) << "a failed lock does not count";
    auto* p = static_cast<BYTE*>(GlobalLock(h));
    ASSERT_NE(p, nullptr);
    EXPECT_TRUE(AllEqual(p, 10, 9));
    GlobalUnlock(h);
    GlobalFree(h);
}

TEST_F(GlobalMemory, GranularityRoundsSizeUpWithUsableBytes)
{
    // Sizes are rounded up to a multiple of 16, so 3 becomes 16, and the added bytes must be
    // zeroed and writable like the rest. Going back to 1 gives exact sizes again.
    posixtest::SetGlobalSizeGranularity(16);
    HGLOBAL h = GlobalAlloc(GHND, 3);
    EXPECT_EQ(GlobalSize(h), 16u);
    auto* p = static_cast<BYTE*>(GlobalLock(h));
    EXPECT_TRUE(AllEqual(p, 16, 0));
    std::memset(p, 0xFF, 16);
    GlobalUnlock(h);
    posixtest::SetGlobalSizeGranularity(1);
    HGLOBAL exact = GlobalAlloc(GHND, 3);
    EXPECT_EQ(GlobalSize(exact), 3u);
    GlobalFree(exact);
    GlobalFree(h);
}

TEST_F(GlobalMemory, CountsLiveBlocks)
{
    const std::size_t before = posixtest::LiveGlobalBlocks();
    HGLOBAL a = GlobalAlloc(GHND, 4);
    // One moveable and one fixed block, to show that both kinds are counted.
    HGLOBAL b = GlobalAlloc(GMEM_FIXED, 4);
    EXPECT_EQ(posixtest::LiveGlobalBlocks(), before + 2);
    GlobalFree(a);
    GlobalFree(b);
    EXPECT_EQ(posixtest::LiveGlobalBlocks(), before);
}

} // namespace
