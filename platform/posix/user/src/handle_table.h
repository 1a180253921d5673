// Handles for user objects (menus, accelerator tables, icons): a tag in the high bits names
// the kind, a serial that is never reused names the object, so stale handles find nothing.
#pragma once

#include <cstdint>
#include <map>
#include <memory>

namespace posix::user
{

template <class Handle, class Object> class HandleTable
{
public:
    explicit HandleTable(std::uint64_t tag) : tag_(tag << 32) {}

    Handle Add(std::unique_ptr<Object> object)
    {
        std::uint64_t value = tag_ | next_++;
        objects_.emplace(value, std::move(object));
        return reinterpret_cast<Handle>(static_cast<std::uintptr_t>(value));
    }

    Object* Get(Handle handle) const
    {
        auto it = objects_.find(reinterpret_cast<std::uintptr_t>(handle));
        return it == objects_.end() ? nullptr : it->second.get();
    }

    bool Remove(Handle handle)
    {
        return objects_.erase(reinterpret_cast<std::uintptr_t>(handle)) != 0;
    }

    std::size_t size() const { return objects_.size(); }
    void clear() { objects_.clear(); }

private:
    std::uint64_t tag_;
    std::uint32_t next_ = 1;
    std::map<std::uint64_t, std::unique_ptr<Object>> objects_;
};

} // namespace posix::user
