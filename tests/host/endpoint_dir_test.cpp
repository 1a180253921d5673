// The endpoint directory: created private, and refused when anything about it could let
// another user in.
#include "host/host.h"
#include "host_test_support.h"
#include "test_host.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sys/stat.h>
#include <unistd.h>

namespace
{

namespace fs = std::filesystem;

// Checks which directory the program accepts for its sockets. Each test lays out files under a
// fresh root in /tmp, steers the choice through environment variables, and compares what
// posix::host::EndpointDirectory() returns with the expected path, an empty string meaning
// refusal. Modes are read back from the file system to show what was created and what was left
// untouched. Environment, umask and temp root belong to the whole process, so tests that change
// them put them back, and TearDown drops the override that Use() sets.
class EndpointDirectory : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // mkdtemp writes the final name over the X's, so this must be a writable array and not a
        // pointer to a literal.
        char templ[] = "/tmp/splashwnd-dirtest-XXXXXX";
        ASSERT_NE(::mkdtemp(templ), nullptr);
        m_root = templ;
    }
    void TearDown() override
    {
        ::unsetenv("SPLASHWND_ENDPOINT_DIR");
        std::error_code ec;
        // One test makes "open"; for the others the call fails into ec instead of throwing, as
        // does a failing remove_all.
        fs::permissions(m_root / "open", fs::perms::owner_all, ec);
        fs::remove_all(m_root, ec);
    }
    // The override stays set after the call, so later calls in the same test still see the last
    // directory tried.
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
        // lstat describes a symbolic link itself, not its target. If it fails, the expectation is
        // recorded and the zeroed st makes the result 0.
        EXPECT_EQ(::lstat(p.c_str(), &st), 0);
        return st.st_mode & 07777;
    }
    fs::path m_root;
};

TEST_F(EndpointDirectory, CreatedWithMode0700EvenUnderAWideUmask)
{
    const fs::path dir = m_root / "made";
    // With umask 0 nothing is masked off, so a result of 0700 can come only from the mode the
    // creating code asks for. The old mask returns before the checks run.
    const mode_t old = ::umask(0);
    const std::string got = Use(dir);
    ::umask(old);
    EXPECT_EQ(got, dir.string());
    EXPECT_EQ(Mode(dir), 0700u);
    EXPECT_EQ(Use(dir), dir.string()) << "an existing private directory is accepted";
}

TEST_F(EndpointDirectory, UnsafeDirectoriesAreRefusedAndLeftAlone)
{
    // The mode is set by chmod because the one create_directory gives depends on the umask.
    const fs::path open = m_root / "open";
    fs::create_directory(open);
    ::chmod(open.c_str(), 0755);
    const fs::path link = m_root / "link";
    const fs::path good = m_root / "good";
    fs::create_directory(good);
    ::chmod(good.c_str(), 0700);
    // The link's target would pass by itself, so a refusal has to come from the link.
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
    // This runs with the override left by the last case, the path whose parent is missing.
    EXPECT_FALSE(posix::host::EnsureListening()) << "no endpoint in a refused directory";
}

TEST_F(EndpointDirectory, OtherUsersDirectoryIsRefused)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to give a directory to another user";
    const fs::path theirs = m_root / "theirs";
    fs::create_directory(theirs);
    ::chmod(theirs.c_str(), 0700);
    // The mode stays 0700, so the owner is the one thing wrong with this directory.
    ASSERT_EQ(::chown(theirs.c_str(), 65534, 65534), 0);
    EXPECT_EQ(Use(theirs), "");
}

TEST_F(EndpointDirectory, PrivateRuntimeDirectoryIsUsed)
{
    const fs::path runtime = m_root / "runtime";
    fs::create_directory(runtime);
    ::chmod(runtime.c_str(), 0700);
    // setenv may invalidate the pointer getenv returned, so the value is copied first; afterwards
    // saved tells only whether the variable was set.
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

// Ends the child's message loop: WM_CLOSE reaches DefWindowProcW, which destroys the window, and
// the quit message posted here makes GetMessageW return 0.
LRESULT CALLBACK QuitOnDestroy(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    if (msg == WM_DESTROY)
        PostQuitMessage(0);
    return DefWindowProcW(hwnd, msg, wParam, lParam);
}

// Another user may create /tmp/splashwnd-<uid> first; the program then listens in its home,
// and a host finds it there.
TEST_F(EndpointDirectory, SquattedTempDirectoryFallsBackToHome)
{
    const fs::path tmp = m_root / "tmp";
    const fs::path home = m_root / "home";
    fs::create_directory(tmp);
    fs::create_directory(home);
    ::chmod(home.c_str(), 0700);
    const fs::path squatted = tmp / ("splashwnd-" + std::to_string(::geteuid()));
    fs::create_directory(squatted);
    ::chmod(squatted.c_str(), 0777);
    // As root the directory is handed to another user, as a real squatter's would be. Without root
    // it stays ours, and its 0777 mode is what rules it out.
    if (::geteuid() == 0)
    {
        ASSERT_EQ(::chown(squatted.c_str(), 65534, 65534), 0);
    }

    const char* savedHome = std::getenv("HOME");
    const std::string previousHome = savedHome ? savedHome : "";
    const char* savedRuntime = std::getenv("XDG_RUNTIME_DIR");
    const std::string previousRuntime = savedRuntime ? savedRuntime : "";
    ::setenv("HOME", home.c_str(), 1);
    ::unsetenv("XDG_RUNTIME_DIR");
    ::unsetenv("SPLASHWND_ENDPOINT_DIR");
    // Moves the shared temp root into the test's tree, so the real /tmp plays no part. It must
    // precede the fork below for the child to inherit it.
    posixtest::HostSetSharedTempRoot(tmp.string());

    EXPECT_EQ(posix::host::EndpointDirectory(), (home / ".splashwnd").string());
    EXPECT_EQ(Mode(home / ".splashwnd"), 0700u);
    EXPECT_EQ(Mode(squatted), 0777u) << "the squatted directory is left alone";
    {
        hosttest::ChildProcess program(
            []
            {
                WNDCLASSW wc{};
                wc.lpfnWndProc = QuitOnDestroy;
                wc.hInstance = GetModuleHandleW(nullptr);
                wc.lpszClassName = u"SquatTestTarget";
                RegisterClassW(&wc);
                if (!CreateWindowExW(0, wc.lpszClassName, u"", WS_POPUP, 0, 0, 8, 8, nullptr,
                                     nullptr, wc.hInstance, nullptr) ||
                    !posix::host::EnsureListening())
                    ::_exit(10);
                MSG msg;
                while (GetMessageW(&msg, nullptr, 0, 0) > 0)
                    DispatchMessageW(&msg);
                ::_exit(0);
            });
        const HWND found = hosttest::WaitForWindow(u"SquatTestTarget", 5000);
        EXPECT_NE(found, nullptr) << "the program is unreachable";
        // Exit code 0 shows that the message arrived and the loop ended normally; 10 would mean no
        // window or no endpoint.
        if (found)
            PostMessageW(found, WM_CLOSE, 0, 0);
        EXPECT_EQ(program.Wait(5000), 0);
    }

    posixtest::HostSetSharedTempRoot("");
    if (savedHome)
        ::setenv("HOME", previousHome.c_str(), 1);
    if (savedRuntime)
        ::setenv("XDG_RUNTIME_DIR", previousRuntime.c_str(), 1);
}

} // namespace
