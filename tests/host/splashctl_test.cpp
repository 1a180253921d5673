// splashctl as a process: its argument handling and exit codes, and a whole conversation
// with a stand-in for the program (a forked process with a frame of the program's class).
#include "host_test_support.h"
#include "stand_in_program.h"

#include "HostMessages.h"
#include "host/host.h"

#include <gtest/gtest.h>

#include <spawn.h>

extern char** environ;

namespace
{

struct ToolRun
{
    int exitCode = -1;
    std::string out;
};

ToolRun Splashctl(const std::vector<std::string>& args)
{
    std::vector<char*> argv{const_cast<char*>(SPLASHCTL_PATH)};
    for (const std::string& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    int pipeFds[2];
    if (::pipe(pipeFds) != 0)
        return {};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], 1);
    posix_spawn_file_actions_addclose(&actions, pipeFds[0]);
    pid_t pid = -1;
    const int rc = posix_spawn(&pid, SPLASHCTL_PATH, &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(pipeFds[1]);
    ToolRun run;
    if (rc == 0)
    {
        char buf[256];
        ssize_t n;
        while ((n = ::read(pipeFds[0], buf, sizeof buf)) > 0)
            run.out.append(buf, static_cast<std::size_t>(n));
        int status = 0;
        ::waitpid(pid, &status, 0);
        run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    ::close(pipeFds[0]);
    return run;
}

std::string Hex(HWND hwnd)
{
    char text[32];
    std::snprintf(text, sizeof text, "0x%llx",
                  static_cast<unsigned long long>(reinterpret_cast<ULONG_PTR>(hwnd)));
    return text;
}

TEST(Splashctl, ArgumentsAndExitCodesWithNothingRunning)
{
    hosttest::EndpointDir dir;
    struct Case
    {
        std::vector<std::string> args;
        int exitCode;
    };
    const Case cases[] = {
        {{}, 1},
        {{"bogus"}, 1},
        {{"window", "extra"}, 1},
        {{"wait", "--timeout"}, 1},
        {{"wait", "--timeout", "soon"}, 1},
        {{"wait", "--later"}, 1},
        {{"send", "frame"}, 1},
        {{"post", "frame", "WM_BOGUS"}, 1},
        {{"send", "frame", "1", "x"}, 1},
        {{"send", "nowhere", "1"}, 1},
        {{"--help"}, 0},
        {{"window"}, 2},
        {{"frame"}, 2},
        {{"frame", "extra"}, 1},
        {{"keep"}, 2},
        {{"close"}, 2},
        {{"quit"}, 2},
        {{"send", "frame", "WM_CLOSE"}, 2},
        {{"post", "splash", "WM_KEYDOWN", "0x20"}, 2},
        {{"wait", "--timeout", "200"}, 3},
        {{"wait", "--gone", "--timeout", "200"}, 0},
    };
    for (const Case& c : cases)
    {
        std::string line;
        for (const std::string& a : c.args)
            line += " " + a;
        EXPECT_EQ(Splashctl(c.args).exitCode, c.exitCode) << "splashctl" << line;
    }
    EXPECT_NE(Splashctl({"--help"}).out.find("usage"), std::string::npos);
}

// The stand-in program: the frame answers the host messages as the real frame does, the
// splash window echoes 1000 + wParam and goes away on WM_SPLASH_CONTROL 1.
HWND g_splash = nullptr;

LRESULT CALLBACK FrameProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    switch (msg)
    {
    case WM_SPLASH_GETWINDOW:
        return reinterpret_cast<LRESULT>(g_splash);
    case WM_SPLASH_CONTROL:
        if (wParam != 0 && g_splash)
            DestroyWindow(std::exchange(g_splash, nullptr));
        return 0;
    case WM_DESTROY:
        PostQuitMessage(0);
        return 0;
    }
    return DefWindowProcW(hwnd, msg, wParam, lParam);
}

LRESULT CALLBACK SplashProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    if (msg == WM_USER + 1)
        return static_cast<LRESULT>(1000 + wParam);
    return DefWindowProcW(hwnd, msg, wParam, lParam);
}

TEST(Splashctl, TalksToTheProgram)
{
    hosttest::EndpointDir dir;
    hosttest::ChildProcess program(
        [] { hosttest::RunStandInProgram(FrameProc, SplashProc, g_splash); });
    ASSERT_EQ(Splashctl({"wait", "--timeout", "5000"}).exitCode, 0);
    const HWND frame = FindWindowW(szMainWndClass, nullptr);
    const HWND splash = reinterpret_cast<HWND>(SendMessageW(frame, WM_SPLASH_GETWINDOW, 0, 0));
    ASSERT_NE(splash, nullptr);

    const ToolRun window = Splashctl({"window"});
    EXPECT_EQ(window.exitCode, 0);
    EXPECT_EQ(window.out, Hex(splash) + "\n");
    EXPECT_EQ(Splashctl({"frame"}).out, Hex(frame) + "\n");
    EXPECT_EQ(Splashctl({"send", "frame", "WM_SPLASH_GETWINDOW"}).out, Hex(splash) + "\n");
    EXPECT_EQ(Splashctl({"send", "splash", "0x401", "7"}).out, "0x3ef\n");
    EXPECT_EQ(Splashctl({"send", Hex(splash), "1025", "8"}).out, "0x3f0\n");
    EXPECT_EQ(Splashctl({"post", "splash", "WM_KEYDOWN", "0x20"}).exitCode, 0);
    EXPECT_EQ(Splashctl({"keep"}).exitCode, 0);
    EXPECT_EQ(Splashctl({"close"}).exitCode, 0);
    EXPECT_EQ(Splashctl({"window"}).out, "0x0\n");
    EXPECT_EQ(Splashctl({"send", "splash", "WM_KEYDOWN"}).exitCode, 4);
    EXPECT_EQ(Splashctl({"wait", "--gone", "--timeout", "200"}).exitCode, 3);
    EXPECT_EQ(Splashctl({"quit"}).exitCode, 0);
    EXPECT_EQ(Splashctl({"wait", "--gone", "--timeout", "5000"}).exitCode, 0);
    EXPECT_EQ(program.Wait(5000), 0);
    EXPECT_EQ(Splashctl({"window"}).exitCode, 2);
}

} // namespace
