// A cursor over a byte span that checks every read against what remains. All DIB parsing
// goes through it.
#pragma once

#include "windef.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

namespace posix::gdi
{

// Keeps position_ at or below data_.size(), so Remaining cannot wrap around. A read, seek or skip
// that fails leaves the position where it was. The bytes are only viewed, so their owner must
// outlive the reader.
class ByteReader
{
public:
    explicit ByteReader(std::span<const BYTE> data) : data_(data) {}

    size_t Position() const { return position_; }
    size_t Remaining() const { return data_.size() - position_; }
    bool AtEnd() const { return Remaining() == 0; }

    // The end itself is a valid target: Seek(size) succeeds and leaves AtEnd true.
    bool Seek(size_t position)
    {
        if (position > data_.size())
            return false;
        position_ = position;
        return true;
    }
    // The count is compared with what remains before it is added, so a huge count cannot overflow
    // the sum and pass Seek's check.
    bool Skip(size_t count) { return count <= Remaining() && Seek(position_ + count); }

    std::optional<BYTE> U8()
    {
        if (Remaining() < 1)
            return std::nullopt;
        return data_[position_++];
    }
    std::optional<WORD> U16()
    {
        if (Remaining() < 2)
            return std::nullopt;
        // Assembled low byte first whatever the host's order or the alignment: bytes 34 12 give
        // 0x1234.
        const auto value = static_cast<WORD>(data_[position_] | (data_[position_ + 1] << 8));
        position_ += 2;
        return value;
    }
    std::optional<DWORD> U32()
    {
        if (Remaining() < 4)
            return std::nullopt;
        DWORD value = 0;
        // The cast comes before the shift because a byte of 0x80 or more moved up by 24 would not
        // fit a signed int.
        for (size_t i = 0; i < 4; ++i)
            value |= static_cast<DWORD>(data_[position_ + i]) << (8 * i);
        position_ += 4;
        return value;
    }
    std::optional<LONG> S32()
    {
        const auto value = U32();
        return value ? std::optional<LONG>(static_cast<LONG>(*value)) : std::nullopt;
    }
    // Returns a view into the same memory, not a copy. A count of 0 succeeds with an empty span,
    // even at the end.
    std::optional<std::span<const BYTE>> Take(size_t count)
    {
        if (count > Remaining())
            return std::nullopt;
        const auto part = data_.subspan(position_, count);
        position_ += count;
        return part;
    }

private:
    std::span<const BYTE> data_;
    size_t position_ = 0;
};

} // namespace posix::gdi
