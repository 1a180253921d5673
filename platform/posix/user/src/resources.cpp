// FindResourceW and friends over the executable's resource table (posix::res), and
// LoadStringW.
#include "internal.h"

#include "kernel/resources.h"

#include <algorithm>
#include <cstring>

namespace posix::user
{

// A resource name: MAKEINTRESOURCE, or "#123" as Win32 also accepts. 0: not a number.
WORD ResourceId(LPCWSTR name)
{
    if (name == nullptr)
        return 0;
    // Such a pointer is really a number below 0x10000, so this test must come before name[0] is
    // read.
    if (IS_INTRESOURCE(name))
        return static_cast<WORD>(reinterpret_cast<ULONG_PTR>(name));
    if (name[0] != u'#')
        return 0;
    unsigned value = 0;
    for (const char16_t* p = name + 1; *p != u'\0'; ++p)
    {
        // Checking the range before each multiplication keeps the value at or below 655359, so it
        // cannot overflow however long the digits run. "#123" builds 1, 12, 123; a lone "#" gives
        // 0.
        if (*p < u'0' || *p > u'9' || value > 0xFFFF)
            return 0;
        value = value * 10 + static_cast<unsigned>(*p - u'0');
    }
    return value <= 0xFFFF ? static_cast<WORD>(value) : 0;
}

// The resource, or null with Win32's error for a missing type or name.
const posix::res::Resource* FindResourceOrFail(WORD type, LPCWSTR name)
{
    WORD id = ResourceId(name);
    auto all = posix::res::ModuleResources();
    // Looks for the type by itself first, because a missing type and a missing name report
    // different errors.
    if (std::none_of(all.begin(), all.end(), [&](const auto& r) { return r.type == type; }))
    {
        SetLastError(ERROR_RESOURCE_TYPE_NOT_FOUND);
        return nullptr;
    }
    // A name that is not a number has id 0 and is reported as not found without a lookup.
    const posix::res::Resource* r = id != 0 ? posix::res::Find(type, id) : nullptr;
    if (r == nullptr)
        SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
    return r;
}

} // namespace posix::user

using namespace posix::user;

namespace
{

// A handle is a tag in the upper 32 bits and a position counted from 1 in the lower 32, so the
// third resource is the tag combined with 3. Two tags keep the handle kinds from being mixed up.
constexpr std::uintptr_t kInfoTag = 0x5249ull << 32; // HRSRC
constexpr std::uintptr_t kDataTag = 0x5244ull << 32; // resource HGLOBAL

const posix::res::Resource* ByHandle(const void* handle, std::uintptr_t tag)
{
    auto value = reinterpret_cast<std::uintptr_t>(handle);
    auto all = posix::res::ModuleResources();
    if ((value & ~0xFFFFFFFFull) != tag)
        return nullptr;
    std::size_t index = (value & 0xFFFFFFFFull);
    // Position 0 is never issued, and one past the end is refused before the table is indexed.
    if (index == 0 || index > all.size())
        return nullptr;
    return &all[index - 1];
}

// The pointer must come from the module's own table, since the position is its distance from the
// start.
std::uintptr_t IndexOf(const posix::res::Resource* r)
{
    return static_cast<std::uintptr_t>(r - posix::res::ModuleResources().data()) + 1;
}

} // namespace

HRSRC WINAPI FindResourceW(HMODULE, LPCWSTR lpName, LPCWSTR lpType)
{
    WORD type = ResourceId(lpType);
    if (type == 0)
    {
        SetLastError(ERROR_RESOURCE_TYPE_NOT_FOUND);
        return nullptr;
    }
    const posix::res::Resource* r = FindResourceOrFail(type, lpName);
    return r == nullptr ? nullptr : reinterpret_cast<HRSRC>(kInfoTag | IndexOf(r));
}

// Nothing is loaded or allocated: the same position is wrapped in the other tag, ready for
// LockResource.
HGLOBAL WINAPI LoadResource(HMODULE, HRSRC hResInfo)
{
    const posix::res::Resource* r = ByHandle(hResInfo, kInfoTag);
    if (r == nullptr)
    {
        SetLastError(ERROR_RESOURCE_DATA_NOT_FOUND);
        return nullptr;
    }
    return reinterpret_cast<HGLOBAL>(kDataTag | IndexOf(r));
}

LPVOID WINAPI LockResource(HGLOBAL hResData)
{
    const posix::res::Resource* r = ByHandle(hResData, kDataTag);
    // Resources are read-only; the cast only follows the Win32 signature.
    return r == nullptr ? nullptr : const_cast<BYTE*>(r->data.data());
}

DWORD WINAPI SizeofResource(HMODULE, HRSRC hResInfo)
{
    const posix::res::Resource* r = ByHandle(hResInfo, kInfoTag);
    if (r == nullptr)
    {
        SetLastError(ERROR_RESOURCE_DATA_NOT_FOUND);
        return 0;
    }
    return static_cast<DWORD>(r->data.size());
}

int WINAPI LoadStringW(HINSTANCE, UINT uID, LPWSTR lpBuffer, int cchBufferMax)
{
    if (lpBuffer == nullptr || cchBufferMax < 0)
    {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    if (cchBufferMax > 0)
        lpBuffer[0] = u'\0';
    // Strings are stored in blocks of 16, numbered from 1. Id 37 is in block 3 (37 / 16 = 2, plus
    // 1), at entry 5.
    const posix::res::Resource* block =
        posix::res::Find(6 /* RT_STRING */, static_cast<WORD>((uID >> 4) + 1));
    // The range test is needed because the WORD cast wraps: id 0x100025 would land in block 3,
    // just like 0x25.
    if (block == nullptr || uID > 0xFFFF)
    {
        SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
        return 0;
    }
    std::span<const BYTE> data = block->data;
    std::size_t at = 0;
    WORD length = 0;
    // Entries have no index. Each is a 16-bit length in characters followed by the text, so
    // earlier ones are stepped over, two bytes per character.
    for (UINT entry = 0;; ++entry)
    {
        if (at + 2 > data.size())
        {
            SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
            return 0;
        }
        length = static_cast<WORD>(data[at] | (data[at + 1] << 8));
        at += 2;
        if (entry == (uID & 15))
            break;
        at += 2 * static_cast<std::size_t>(length);
    }
    // The walk checked only the length field; the text must also lie within the block before it is
    // copied or pointed to.
    if (at + 2 * static_cast<std::size_t>(length) > data.size())
    {
        SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
        return 0;
    }
    // An unused id in a block has length 0 and counts as not found.
    if (length == 0)
    {
        SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
        return 0;
    }
    // With size 0, lpBuffer is really the address of a pointer, which is set to the text in the
    // table. That text has no terminator, so the caller must rely on the returned length.
    if (cchBufferMax == 0)
    {
        // The table is 4-byte aligned and strings start at even offsets.
        *reinterpret_cast<LPCWSTR*>(lpBuffer) = reinterpret_cast<LPCWSTR>(data.data() + at);
        return length;
    }
    // Leaves room for the terminator: a 10-character string and a buffer of 5 give 4 characters
    // and a return value of 4.
    int n = std::min<int>(length, cchBufferMax - 1);
    std::memcpy(lpBuffer, data.data() + at, static_cast<std::size_t>(n) * 2);
    lpBuffer[n] = u'\0';
    return n;
}
