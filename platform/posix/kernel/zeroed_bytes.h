// A zero-filled byte buffer that owns its memory, for pixels and global memory blocks. Large
// buffers are mapped straight from the kernel, whose pages come zeroed, and asked for huge
// pages: a fresh 64 MB picture then takes 32 page faults instead of 16384, and no pass of
// memset precedes the pass that fills it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <utility>

namespace posix::kernel
{

class ZeroedBytes
{
public:
    ZeroedBytes() = default;
    // Empty (null data) when the memory cannot be had.
    static ZeroedBytes Allocate(std::size_t size);

    ~ZeroedBytes() { Release(); }
    ZeroedBytes(ZeroedBytes&& other) noexcept
        : data_(std::exchange(other.data_, nullptr)), size_(std::exchange(other.size_, 0)),
          mapped_(std::exchange(other.mapped_, 0))
    {
    }
    ZeroedBytes& operator=(ZeroedBytes&& other) noexcept
    {
        if (this != &other)
        {
            Release();
            data_ = std::exchange(other.data_, nullptr);
            size_ = std::exchange(other.size_, 0);
            mapped_ = std::exchange(other.mapped_, 0);
        }
        return *this;
    }
    ZeroedBytes(const ZeroedBytes&) = delete;
    ZeroedBytes& operator=(const ZeroedBytes&) = delete;

    std::uint8_t* data() const { return data_; }
    std::size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    std::uint8_t* begin() const { return data_; }
    std::uint8_t* end() const { return data_ + size_; }
    explicit operator bool() const { return data_ != nullptr; }

private:
    void Release();

    std::uint8_t* data_ = nullptr;
    std::size_t size_ = 0;
    std::size_t mapped_ = 0; // bytes mapped; 0 when the memory came from calloc
};

} // namespace posix::kernel
