// The pixels of a surface (a bitmap, a window's image, the screen), which surfaces of one size
// and format may share until one of them is written. A whole-surface copy onto a surface of
// that kind, as a painter's scratch copy of a picture or a window's paint from it, then costs
// neither a pass over the pixels nor a second buffer of them; and since a new surface's
// memory is only mapped in when it is first written, one that is painted that way before it
// is drawn on never costs its own memory at all.
//
// Reading never copies; writing through the non-const data() or Writable() first takes a
// private copy when the pixels are shared. A pointer from either stays good only until the
// next call that writes or shares, so nothing may keep one across those. Surfaces belong to
// one thread, as GDI objects do.
#pragma once

#include "common/zeroed_bytes.h"

#include <cstring>
#include <memory>
#include <new>
#include <span>

namespace posix
{

class PixelBytes
{
public:
    PixelBytes() = default;
    // Zeroed bytes of that size; throws std::bad_alloc when they cannot be had.
    explicit PixelBytes(std::size_t size) : storage_(std::make_shared<Block>(size)) {}
    PixelBytes(PixelBytes&&) noexcept = default;
    PixelBytes& operator=(PixelBytes&&) noexcept = default;
    // Sharing is always asked for by name (ShareFrom), never a side effect of a copy.
    PixelBytes(const PixelBytes&) = delete;
    PixelBytes& operator=(const PixelBytes&) = delete;

    // Zeroed bytes of that size, or empty when the memory cannot be had.
    static PixelBytes TryZeroed(std::size_t size) noexcept
    {
        PixelBytes bytes;
        bytes.storage_ = Block::Try(size);
        return bytes;
    }

    // Bytes that stay where they are, data that outlives every surface (a picture made at
    // build time): read in place, copied by the first write, as shared bytes are.
    static PixelBytes Borrowed(std::span<const std::uint8_t> bytes)
    {
        PixelBytes borrowed;
        if (!bytes.empty())
            borrowed.storage_ = std::make_shared<Block>(bytes);
        return borrowed;
    }

    std::size_t size() const noexcept { return storage_ ? storage_->size : 0; }
    bool empty() const noexcept { return size() == 0; }
    void clear() noexcept { storage_.reset(); }

    const std::uint8_t* data() const noexcept { return storage_ ? storage_->bytes : nullptr; }
    std::span<const std::uint8_t> Readable() const noexcept { return {data(), size()}; }

    // For writing: throws std::bad_alloc when a private copy is needed and cannot be had.
    std::uint8_t* data()
    {
        if (!TryMakeWritable())
            throw std::bad_alloc();
        return storage_ ? storage_->bytes : nullptr;
    }
    std::span<std::uint8_t> Writable() { return {data(), size()}; }
    // Makes the pixels this surface's own; false (left shared) when the copy cannot be had.
    bool TryMakeWritable() noexcept
    {
        if (storage_ == nullptr)
            return true;
        if (storage_.use_count() > 1 || storage_->Borrowed())
        {
            std::shared_ptr<Block> own = Block::Try(storage_->size);
            if (own == nullptr)
                return false;
            own->Populate();
            std::memcpy(own->bytes, storage_->bytes, storage_->size);
            storage_ = std::move(own);
        }
        storage_->Populate();
        return true;
    }

    // These bytes become other's, shared until either side is written.
    void ShareFrom(const PixelBytes& other) noexcept { storage_ = other.storage_; }
    bool SharesWith(const PixelBytes& other) const noexcept
    {
        return storage_ != nullptr && storage_ == other.storage_;
    }

private:
    struct Block
    {
        explicit Block(std::size_t n) : owned(n), bytes(owned.data()), size(n) {}
        // Never written: a write copies first (TryMakeWritable).
        explicit Block(std::span<const std::uint8_t> borrowedBytes)
            : bytes(const_cast<std::uint8_t*>(borrowedBytes.data())), size(borrowedBytes.size())
        {
        }
        Block(const Block&) = delete;
        Block& operator=(const Block&) = delete;

        static std::shared_ptr<Block> Try(std::size_t n) noexcept
        {
            if (n == 0)
                return nullptr;
            try
            {
                return std::make_shared<Block>(n);
            }
            catch (const std::bad_alloc&)
            {
                return nullptr;
            }
        }

        void Populate() noexcept
        {
            if (!populated)
                PopulateZeroed(bytes, size);
            populated = true;
        }

        bool Borrowed() const noexcept { return bytes != owned.data(); }

        ZeroedBytes owned; // none when the bytes are borrowed
        std::uint8_t* bytes;
        std::size_t size;
        bool populated = false; // mapped in for writing (large blocks)
    };

    std::shared_ptr<Block> storage_;
};

} // namespace posix
