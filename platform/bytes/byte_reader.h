// A cursor over a byte span that checks every read against what remains: the one way the
// project's parsers read outside data. Little-endian fields; standard integer types only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <span>

namespace bytes
{

class ByteReader
{
public:
    explicit ByteReader(std::span<const std::uint8_t> data) : data_(data) {}

    std::size_t Position() const { return position_; }
    std::size_t Remaining() const { return data_.size() - position_; }
    std::size_t Size() const { return data_.size(); }
    bool AtEnd() const { return Remaining() == 0; }

    bool Seek(std::size_t position)
    {
        if (position > data_.size())
            return false;
        position_ = position;
        return true;
    }
    bool Skip(std::size_t count) { return count <= Remaining() && Seek(position_ + count); }

    // Steps over two-byte records up to the first that starts with the byte first, or up to
    // the last byte when none does; the cursor is left at that record. memchr finds the
    // candidates: one at an odd distance is a record's second byte.
    void SkipPairsUntil(std::uint8_t first)
    {
        while (Remaining() >= 2)
        {
            const std::uint8_t* const from = data_.data() + position_;
            const void* const found = std::memchr(from, first, Remaining());
            if (found == nullptr)
            {
                position_ += Remaining() & ~std::size_t{1};
                return;
            }
            const auto distance =
                static_cast<std::size_t>(static_cast<const std::uint8_t*>(found) - from);
            position_ += distance;
            if (distance % 2 == 0)
                return;
            ++position_;
        }
    }

    std::optional<std::uint8_t> U8()
    {
        if (Remaining() < 1)
            return std::nullopt;
        return data_[position_++];
    }
    std::optional<std::uint16_t> U16()
    {
        if (Remaining() < 2)
            return std::nullopt;
        const auto value =
            static_cast<std::uint16_t>(data_[position_] | (data_[position_ + 1] << 8));
        position_ += 2;
        return value;
    }
    std::optional<std::uint32_t> U32()
    {
        if (Remaining() < 4)
            return std::nullopt;
        std::uint32_t value = 0;
        for (std::size_t i = 0; i < 4; ++i)
            value |= static_cast<std::uint32_t>(data_[position_ + i]) << (8 * i);
        position_ += 4;
        return value;
    }
    std::optional<std::uint64_t> U64()
    {
        const auto low = U32();
        if (!low)
            return std::nullopt;
        const auto high = U32();
        if (!high)
            return std::nullopt;
        return static_cast<std::uint64_t>(*high) << 32 | *low;
    }
    std::optional<std::int32_t> S32()
    {
        const auto value = U32();
        return value ? std::optional<std::int32_t>(static_cast<std::int32_t>(*value))
                     : std::nullopt;
    }
    std::optional<std::span<const std::uint8_t>> Take(std::size_t count)
    {
        if (count > Remaining())
            return std::nullopt;
        const auto part = data_.subspan(position_, count);
        position_ += count;
        return part;
    }

private:
    std::span<const std::uint8_t> data_;
    std::size_t position_ = 0;
};

} // namespace bytes
