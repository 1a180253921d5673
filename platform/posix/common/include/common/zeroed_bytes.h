// Byte buffers for pixels that are zero when made without being written: fresh pages from the
// system are zero already, so a picture-sized surface costs no clearing pass of its own. The
// first touch of fresh memory, one page fault per 4 KiB, is most of what such a buffer costs;
// so large ones start on a 2 MiB boundary and ask for transparent huge pages, and one about to
// be written whole (a surface that large is there to be drawn over) can be mapped in at once: a
// few faults in one call. Pixel surfaces from 64 KiB map theirs in when first written.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <new>
#include <memory>
#include <sys/mman.h>

namespace posix
{

inline constexpr std::size_t kHugePageBytes = std::size_t{2} << 20;

// The memory behind ZeroedBytes: zeroed bytes, freed with the same size. Unless populate is
// false, large ones come mapped in whole (PopulateZeroed).
inline void* AllocateZeroed(std::size_t bytes, bool populate = true)
{
    if (bytes < kHugePageBytes)
    {
        void* p = std::calloc(bytes, 1);
        if (p == nullptr)
            throw std::bad_alloc();
        return p;
    }
    // Mapped with room to start on a huge page boundary; the slack either side goes back.
    if (bytes > SIZE_MAX - kHugePageBytes)
        throw std::bad_alloc();
    void* mapped = mmap(nullptr, bytes + kHugePageBytes, PROT_READ | PROT_WRITE,
                        MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapped == MAP_FAILED)
        throw std::bad_alloc();
    constexpr std::uintptr_t kPageMask = 4095;
    const auto start = reinterpret_cast<std::uintptr_t>(mapped);
    const std::uintptr_t aligned = (start + kHugePageBytes - 1) & ~(kHugePageBytes - 1);
    const std::uintptr_t used = (aligned + bytes + kPageMask) & ~kPageMask;
    const std::uintptr_t end = start + bytes + kHugePageBytes;
    if (aligned > start)
        munmap(mapped, aligned - start);
    if (end > used)
        munmap(reinterpret_cast<void*>(used), end - used);
    void* p = reinterpret_cast<void*>(aligned);
    // A hint: without huge pages it is ordinary memory.
    madvise(p, bytes, MADV_HUGEPAGE);
    if (populate)
        madvise(p, bytes, MADV_POPULATE_WRITE);
    return p;
}

// Blocks from this size on are mostly fresh pages (calloc maps the larger ones of its own),
// whose first touch costs a fault each: mapped in at once, a whole write pays about half.
inline constexpr std::size_t kPopulatedBytes = std::size_t{64} << 10;

// Maps in a block from AllocateZeroed that is about to be written whole, in one call (without
// a kernel that populates, each page comes on its first touch). Only the whole pages inside
// it: calloc's blocks need not start on a page.
inline void PopulateZeroed(void* p, std::size_t bytes) noexcept
{
    if (bytes < kPopulatedBytes)
        return;
    constexpr std::uintptr_t kPageMask = 4095;
    const auto start = reinterpret_cast<std::uintptr_t>(p);
    const std::uintptr_t first = (start + kPageMask) & ~kPageMask;
    const std::uintptr_t end = (start + bytes) & ~kPageMask;
    if (end > first)
        madvise(reinterpret_cast<void*>(first), end - first, MADV_POPULATE_WRITE);
}

inline void FreeZeroed(void* p, std::size_t bytes) noexcept
{
    if (bytes < kHugePageBytes)
        std::free(p);
    else if (p != nullptr)
        munmap(p, bytes);
}

// Zeroed bytes of a size fixed when they are made, freed as they go. Pages of a large buffer
// come on first touch: a global block is often written only in part (a BMP writer's room for
// run-length data twice the picture's size), and pages never touched then cost nothing; those
// touched come as huge pages, a fault per 2 MiB. Not a vector: its loops that construct and
// destroy each byte stay in sanitized builds, a pass over every byte each way.
class ZeroedBytes
{
public:
    ZeroedBytes() = default;
    // Throws std::bad_alloc when the memory cannot be had.
    explicit ZeroedBytes(std::size_t size)
        : bytes_(size == 0 ? nullptr : static_cast<std::uint8_t*>(AllocateZeroed(size, false)),
                 Free{size})
    {
    }

    std::uint8_t* data() const noexcept { return bytes_.get(); }
    std::size_t size() const noexcept { return bytes_ ? bytes_.get_deleter().size : 0; }
    bool empty() const noexcept { return size() == 0; }

private:
    struct Free
    {
        std::size_t size; // value-initialised, 0, for an empty buffer
        void operator()(std::uint8_t* p) const noexcept { FreeZeroed(p, size); }
    };
    std::unique_ptr<std::uint8_t, Free> bytes_;
};

// Zeroed bytes of the given size, or empty when the memory cannot be had.
inline ZeroedBytes TryZeroedBytes(std::size_t bytes) noexcept
{
    try
    {
        return ZeroedBytes(bytes);
    }
    catch (const std::bad_alloc&)
    {
        return {};
    }
}

} // namespace posix
