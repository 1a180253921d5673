// Small buffers come from calloc; from 2 MB on, from an anonymous mapping whose start is
// aligned to a huge page, so that every whole 2 MB extent of it can be one. The tail short of
// a whole extent keeps ordinary pages: nothing past the buffer is ever touched.
#include "zeroed_bytes.h"

#include <sys/mman.h>

#include <cstdlib>

namespace posix::kernel
{
namespace
{

constexpr std::size_t kHugePage = std::size_t{2} << 20;
constexpr std::size_t kPage = 4096;

std::size_t RoundUp(std::size_t value, std::size_t unit)
{
    return (value + unit - 1) / unit * unit;
}

// A mapping of length bytes (a multiple of kPage) starting on a huge-page boundary, or null.
void* MapAligned(std::size_t length)
{
    void* raw = ::mmap(nullptr, length + kHugePage, PROT_READ | PROT_WRITE,
                       MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (raw == MAP_FAILED)
        return nullptr;
    auto* start = static_cast<std::uint8_t*>(raw);
    auto* aligned = reinterpret_cast<std::uint8_t*>(
        RoundUp(reinterpret_cast<std::uintptr_t>(start), kHugePage));
    // The slack before and after the aligned range goes back at once.
    if (aligned != start)
        ::munmap(start, static_cast<std::size_t>(aligned - start));
    const std::size_t after = kHugePage - static_cast<std::size_t>(aligned - start);
    if (after != 0)
        ::munmap(aligned + length, after);
    return aligned;
}

} // namespace

ZeroedBytes ZeroedBytes::Allocate(std::size_t size)
{
    ZeroedBytes buffer;
    if (size < kHugePage)
    {
        // calloc(0) may answer null; one byte keeps data() a real address.
        buffer.data_ = static_cast<std::uint8_t*>(std::calloc(size != 0 ? size : 1, 1));
        buffer.size_ = buffer.data_ != nullptr ? size : 0;
        return buffer;
    }
    const std::size_t length = RoundUp(size, kPage);
    void* mapped = MapAligned(length);
    if (mapped == nullptr)
        return buffer;
    // Only a hint: without huge pages the mapping works as it is.
    ::madvise(mapped, size / kHugePage * kHugePage, MADV_HUGEPAGE);
    buffer.data_ = static_cast<std::uint8_t*>(mapped);
    buffer.size_ = size;
    buffer.mapped_ = length;
    return buffer;
}

void ZeroedBytes::Release()
{
    if (data_ == nullptr)
        return;
    if (mapped_ != 0)
        ::munmap(data_, mapped_);
    else
        std::free(data_);
    data_ = nullptr;
    size_ = 0;
    mapped_ = 0;
}

} // namespace posix::kernel
