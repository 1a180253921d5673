// The endpoint directory: created private, and refused when anything about it could let
// another user in.
#include "host.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sys/stat.h>
#include <unistd.h>

namespace
{

namespace fs = std::filesystem;

class EndpointDirectory : public ::testing::Test
{
protected:
    void SetUp() override
    {
        char templ[] = "/tmp/splashwnd-dirtest-XXXXXX";
        ASSERT_NE(::mkdtemp(templ), nullptr);
        m_root = templ;
    }
    void TearDown() override
    {
        ::unsetenv("SPLASHWND_ENDPOINT_DIR");
        std::error_code ec;
        fs::permissions(m_root / "open", fs::perms::owner_all, ec);
        fs::remove_all(m_root, ec);
    }
    std::string Use(const fs::path& dir)
    {
        ::setenv("SPLASHWND_ENDPOINT_DIR", dir.c_str(), 1);
        return posix::host::EndpointDirectory();
    }
    static unsigned Mode(const fs::path& p)
    {
        struct stat st
        {
        };
        EXPECT_EQ(::lstat(p.c_str(), &st), 0);
        return st.st_mode & 07777;
    }
    fs::path m_root;
};

TEST_F(EndpointDirectory, CreatedWithMode0700EvenUnderAWideUmask)
{
    const fs::path dir = m_root / "made";
    const mode_t old = ::umask(0);
    const std::string got = Use(dir);
    ::umask(old);
    EXPECT_EQ(got, dir.string());
    EXPECT_EQ(Mode(dir), 0700u);
    EXPECT_EQ(Use(dir), dir.string()) << "an existing private directory is accepted";
}

TEST_F(EndpointDirectory, UnsafeDirectoriesAreRefusedAndLeftAlone)
{
    const fs::path open = m_root / "open";
    fs::create_directory(open);
    ::chmod(open.c_str(), 0755);
    const fs::path link = m_root / "link";
    const fs::path good = m_root / "good";
    fs::create_directory(good);
    ::chmod(good.c_str(), 0700);
    fs::create_directory_symlink(good, link);
    const fs::path file = m_root / "file";
    std::ofstream(file).put('x');

    struct Case
    {
        const char* what;
        std::string path;
    };
    const Case cases[] = {
        {"group/other access", open.string()},
        {"symbolic link to a good directory", link.string()},
        {"regular file", file.string()},
        {"relative path", "relative/dir"},
        {"missing parent", (m_root / "no" / "such").string()},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Use(c.path), "") << c.what;
    EXPECT_EQ(Mode(open), 0755u) << "never chmod a directory we did not create";
    EXPECT_FALSE(posix::host::EnsureListening()) << "no endpoint in a refused directory";
}

TEST_F(EndpointDirectory, OtherUsersDirectoryIsRefused)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to give a directory to another user";
    const fs::path theirs = m_root / "theirs";
    fs::create_directory(theirs);
    ::chmod(theirs.c_str(), 0700);
    ASSERT_EQ(::chown(theirs.c_str(), 65534, 65534), 0);
    EXPECT_EQ(Use(theirs), "");
}

TEST_F(EndpointDirectory, PrivateRuntimeDirectoryIsUsed)
{
    const fs::path runtime = m_root / "runtime";
    fs::create_directory(runtime);
    ::chmod(runtime.c_str(), 0700);
    const char* saved = std::getenv("XDG_RUNTIME_DIR");
    const std::string previous = saved ? saved : "";
    ::setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
    ::unsetenv("SPLASHWND_ENDPOINT_DIR");
    EXPECT_EQ(posix::host::EndpointDirectory(), (runtime / "splashwnd").string());
    EXPECT_EQ(Mode(runtime / "splashwnd"), 0700u);
    if (saved)
        ::setenv("XDG_RUNTIME_DIR", previous.c_str(), 1);
    else
        ::unsetenv("XDG_RUNTIME_DIR");
}

} // namespace
