// What the settings reader refuses to read: anything but a regular file, and files over the
// size limit. Each gives the default at once, as a missing file does.
#include <windows.h>

#include "kernel/profile_file.h"
#include "temp_dir.h"

#include <fstream>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{

constexpr char kSettings[] = "[OEM]\r\nSplashWndTime=250\r\n";

// A file of exactly size bytes whose first line is kSettings.
void WriteSized(const std::filesystem::path& path, std::size_t size)
{
    std::string bytes(kSettings);
    bytes.resize(size, ';');
    std::ofstream(path, std::ios::binary) << bytes;
}

std::u16string ReadTime(const std::u16string& file)
{
    WCHAR buffer[16] = {};
    GetPrivateProfileStringW(u"OEM", u"SplashWndTime", u"500", buffer, 16, file.c_str());
    return buffer;
}

TEST(ProfileLimits, OnlyRegularFilesUpToTheLimitAreRead)
{
    TempDir dir;
    const std::size_t limit = posix::kernel::kMaxProfileFileSize;
    WriteSized(dir.Path("at-limit.ini"), limit);
    WriteSized(dir.Path("over-limit.ini"), limit + 1);
    ASSERT_EQ(::mkfifo(dir.Path("fifo.ini").c_str(), 0600), 0);
    std::filesystem::create_symlink("/dev/zero", dir.Path("zero.ini"));
    std::filesystem::create_directory(dir.Path("folder.ini"));

    struct Case
    {
        const char* name;
        const char16_t* expected;
    };
    const Case cases[] = {
        {"at-limit.ini", u"250"}, {"over-limit.ini", u"500"}, {"fifo.ini", u"500"},
        {"zero.ini", u"500"},     {"folder.ini", u"500"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ReadTime(dir.Wide(c.name)), c.expected) << c.name;
}

} // namespace
