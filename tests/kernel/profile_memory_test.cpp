// The settings reader's memory against the file's size: files built to cost the most per byte
// (a header or an entry on every short line), read for a value and for the lists of sections
// and keys. Every allocation through operator new is counted, so this binary is one of its own.
#include <windows.h>

#include "kernel/kernel_limits.h"
#include "temp_dir.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <fstream>
#include <new>
#include <string>

namespace
{

std::atomic<std::size_t> s_nLive{0};
std::atomic<std::size_t> s_nPeak{0};

// Room before each block for its size, kept at the alignment new guarantees.
constexpr std::size_t kPrefix = alignof(std::max_align_t);

void* Take(std::size_t size)
{
    void* block = std::malloc(size + kPrefix);
    if (block == nullptr)
        throw std::bad_alloc();
    *static_cast<std::size_t*>(block) = size;
    const std::size_t live = s_nLive += size;
    std::size_t peak = s_nPeak;
    while (live > peak && !s_nPeak.compare_exchange_weak(peak, live))
    {
    }
    return static_cast<char*>(block) + kPrefix;
}

void Give(void* p) noexcept
{
    if (p == nullptr)
        return;
    void* block = static_cast<char*>(p) - kPrefix;
    s_nLive -= *static_cast<std::size_t*>(block);
    std::free(block);
}

} // namespace

void* operator new(std::size_t size)
{
    return Take(size);
}
void* operator new[](std::size_t size)
{
    return Take(size);
}
void operator delete(void* p) noexcept
{
    Give(p);
}
void operator delete[](void* p) noexcept
{
    Give(p);
}
void operator delete(void* p, std::size_t) noexcept
{
    Give(p);
}
void operator delete[](void* p, std::size_t) noexcept
{
    Give(p);
}

namespace
{

// Bytes held at most, beyond those held before, while call runs.
template <class F> std::size_t PeakDuring(F call)
{
    const std::size_t before = s_nLive;
    s_nPeak = before;
    call();
    return s_nPeak - before;
}

TEST(ProfileMemory, StaysWithinAFewTimesTheFile)
{
    TempDir dir;
    const std::size_t size = posix::kernel::kMaxProfileFileSize / 16; // the ratio is the same
    struct Case
    {
        const char* name;
        std::string head; // once, then
        std::string line; // as often as the file has room
    };
    const Case cases[] = {
        {"empty headers", "", "[\n"},
        {"named headers", "", "[a]\n"},
        {"entries", "[OEM]\n", "k=\n"},
        {"keys without values", "[OEM]\n", "=\n"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        std::string bytes = c.head;
        while (bytes.size() + c.line.size() <= size)
            bytes += c.line;
        bytes += "[OEM]\nSplashWndTime=250\n";
        bytes.resize(std::min(bytes.size(), size));
        std::ofstream(dir.Path("settings.ini"), std::ios::binary) << bytes;
        const std::u16string file = dir.Wide("settings.ini");

        std::u16string buffer(64, u'\0');
        std::u16string list(1 << 20, u'\0');
        const std::size_t bound = 4 * bytes.size();
        EXPECT_LE(PeakDuring(
                      [&] {
                          GetPrivateProfileStringW(u"OEM", u"SplashWndTime", u"500", buffer.data(),
                                                   64, file.c_str());
                      }),
                  bound);
        EXPECT_LE(PeakDuring(
                      [&]
                      {
                          GetPrivateProfileStringW(nullptr, nullptr, u"", list.data(),
                                                   static_cast<DWORD>(list.size()), file.c_str());
                      }),
                  bound);
        EXPECT_LE(PeakDuring(
                      [&]
                      {
                          GetPrivateProfileStringW(u"OEM", nullptr, u"", list.data(),
                                                   static_cast<DWORD>(list.size()), file.c_str());
                      }),
                  bound);
    }
}

} // namespace
