// splashctl as a process: its argument handling and exit codes, and a whole conversation
// with a stand-in for the program (a forked process with a frame of the program's class).
#include "host_test_support.h"
#include "stand_in_program.h"

#include "HostMessages.h"
#include "common/hwnd_id.h"
#include "host/host.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <spawn.h>
#include <sys/stat.h>

// Runs the splashctl binary as a separate process and judges it by exit code, standard output and
// standard error. Splashctl() starts it with this process's environment, drains both pipes and
// reaps it. Where a running program is needed, a ChildProcess runs RunStandInProgram with
// FrameProc and SplashProc, and the test has splashctl wait for it before sending commands,
// because the child needs time to create its windows and listen. Across the cases, exit code 1
// means bad arguments, 2 nothing running, 3 a wait that timed out and 4 a program or folder that
// could not be used.
extern char** environ;

namespace
{

struct ToolRun
{
    // Stays -1 if a pipe or the process could not be made, or if a signal ended the tool, so it
    // matches none of the expected codes.
    int exitCode = -1;
    std::string out;
    std::string err;
};

void ReadAll(int fd, std::string* text)
{
    char buf[256];
    ssize_t n;
    // Ends at end of file or on an error. End of file comes only once every write end of the pipe
    // is closed, so the caller must close its own copy first.
    while ((n = ::read(fd, buf, sizeof buf)) > 0)
        text->append(buf, static_cast<std::size_t>(n));
}

ToolRun Splashctl(const std::vector<std::string>& args)
{
    // The pointers lead into the strings of args, which outlive the spawn; the casts are there
    // because posix_spawn takes char* without changing the text.
    std::vector<char*> argv{const_cast<char*>(SPLASHCTL_PATH)};
    for (const std::string& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    int outFds[2];
    int errFds[2];
    if (::pipe(outFds) != 0)
        return {};
    if (::pipe(errFds) != 0)
    {
        ::close(outFds[0]);
        ::close(outFds[1]);
        return {};
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, outFds[1], 1);
    posix_spawn_file_actions_adddup2(&actions, errFds[1], 2);
    posix_spawn_file_actions_addclose(&actions, outFds[0]);
    posix_spawn_file_actions_addclose(&actions, errFds[0]);
    pid_t pid = -1;
    // posix_spawn returns an error number and does not report through errno; on failure there is
    // no child to read from or wait for.
    const int rc = posix_spawn(&pid, SPLASHCTL_PATH, &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(outFds[1]);
    ::close(errFds[1]);
    ToolRun run;
    if (rc == 0)
    {
        // Both are a few lines at most: far below a pipe's capacity.
        ReadAll(outFds[0], &run.out);
        // Standard error is read only after standard output has ended. A tool that filled this
        // pipe before then would block, and both processes would hang.
        ReadAll(errFds[0], &run.err);
        int status = 0;
        ::waitpid(pid, &status, 0);
        run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    ::close(outFds[0]);
    ::close(errFds[0]);
    return run;
}

using Clock = std::chrono::steady_clock;

long long MsSince(Clock::time_point start)
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
}

// Formats a handle as splashctl prints it, in lowercase hex with 0x and no padding, so the text
// serves both as expected output and as a window argument.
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
    // Arguments are checked before any program is looked for: an unknown message name gives 1 even
    // with nothing running, while a well-formed command gives 2. With nothing there, a plain wait
    // runs out of time (3) and wait --gone succeeds at once (0). Process 1 is a valid --pid with
    // no program of this kind, so it gives the same codes.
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
        {{"--pid"}, 1},
        {{"--pid", "window"}, 1},
        {{"--pid", "0", "window"}, 1},
        {{"--pid", "-3", "window"}, 1},
        {{"--pid", "1"}, 1},
        {{"--pid", "1", "window"}, 2},
        {{"--pid", "1", "quit"}, 2},
        {{"--pid", "1", "wait", "--timeout", "200"}, 3},
        {{"--pid", "1", "wait", "--gone", "--timeout", "200"}, 0},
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
        // std::exchange clears g_splash before DestroyWindow runs, so WM_SPLASH_GETWINDOW answers
        // null from then on and a second close finds nothing to destroy.
        if (wParam != 0 && g_splash)
            DestroyWindow(std::exchange(g_splash, nullptr));
        return 0;
    case WM_DESTROY:
        // Makes GetMessageW in RunStandInProgram return 0, which ends the child with exit code 0.
        // Destroying the splash window does not come here, so the program outlives it.
        PostQuitMessage(0);
        return 0;
    }
    return DefWindowProcW(hwnd, msg, wParam, lParam);
}

LRESULT CALLBACK SplashProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    // WM_USER + 1 is 0x401, or 1025 in decimal; the tests send it in both spellings.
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
    // The child set g_splash in its own memory after the fork, so this process still has null
    // there and must ask the frame.
    const HWND splash = reinterpret_cast<HWND>(SendMessageW(frame, WM_SPLASH_GETWINDOW, 0, 0));
    ASSERT_NE(splash, nullptr);

    const ToolRun window = Splashctl({"window"});
    EXPECT_EQ(window.exitCode, 0);
    EXPECT_EQ(window.out, Hex(splash) + "\n");
    EXPECT_EQ(Splashctl({"frame"}).out, Hex(frame) + "\n");
    EXPECT_EQ(Splashctl({"send", "frame", "WM_SPLASH_GETWINDOW"}).out, Hex(splash) + "\n");
    // 1000 + 7 = 1007 = 0x3ef, so the output shows that wParam arrived and that the result came
    // back.
    EXPECT_EQ(Splashctl({"send", "splash", "0x401", "7"}).out, "0x3ef\n");
    EXPECT_EQ(Splashctl({"send", Hex(splash), "1025", "8"}).out, "0x3f0\n");
    EXPECT_EQ(Splashctl({"post", "splash", "WM_KEYDOWN", "0x20"}).exitCode, 0);
    EXPECT_EQ(Splashctl({"keep"}).exitCode, 0);
    EXPECT_EQ(Splashctl({"close"}).exitCode, 0);
    EXPECT_EQ(Splashctl({"window"}).out, "0x0\n");
    // The frame still runs but has no splash window to send to, which is exit code 4 and not the 2
    // of "nothing running".
    EXPECT_EQ(Splashctl({"send", "splash", "WM_KEYDOWN"}).exitCode, 4);
    EXPECT_EQ(Splashctl({"wait", "--gone", "--timeout", "200"}).exitCode, 3);
    EXPECT_EQ(Splashctl({"quit"}).exitCode, 0);
    EXPECT_EQ(Splashctl({"wait", "--gone", "--timeout", "5000"}).exitCode, 0);
    EXPECT_EQ(program.Wait(5000), 0);
    EXPECT_EQ(Splashctl({"window"}).exitCode, 2);
}

// A folder that fails its checks (here its mode) is an error that says why, at once: not
// "nothing running", and no wait for it to mend.
TEST(Splashctl, UnusableEndpointFolderIsAnErrorAtOnce)
{
    hosttest::EndpointDir dir;
    // Mode 0755 lets group and others in, whereas the folder must be open to its owner alone.
    ASSERT_EQ(::chmod(dir.Path().c_str(), 0755), 0);
    const std::vector<std::string> commands[] = {
        {"window"},
        {"quit"},
        {"send", "0x100000001", "WM_CLOSE"},
        {"wait", "--timeout", "5000"},
        {"wait", "--gone", "--timeout", "5000"},
        {"--pid", "1", "frame"},
    };
    for (const auto& args : commands)
    {
        const auto start = Clock::now();
        const ToolRun run = Splashctl(args);
        EXPECT_EQ(run.exitCode, 4) << args[0] << ": " << run.err;
        EXPECT_NE(run.err.find("must have mode 0700"), std::string::npos) << run.err;
        // The bound lies well below the 5000 ms given to the wait commands, so a tool that kept
        // retrying would fail here.
        EXPECT_LT(MsSince(start), 2000) << args[0] << " waited";
    }
}

// A stopped program is not answering (exit 4), never "not started", and no look waits past
// the timeout given.
TEST(Splashctl, StoppedProgramIsNotAnswering)
{
    hosttest::EndpointDir dir;
    hosttest::ChildProcess program(
        [] { hosttest::RunStandInProgram(FrameProc, SplashProc, g_splash); });
    ASSERT_EQ(Splashctl({"wait", "--timeout", "5000"}).exitCode, 0);
    // SIGSTOP cannot be caught or ignored: the process and its windows stay, but nothing answers.
    // The wait above makes sure that there is a running program to stop.
    ASSERT_EQ(::kill(program.Pid(), SIGSTOP), 0);
    struct Case
    {
        std::vector<std::string> args;
        int exitCode;
        const char* says;
    };
    // The same stopped program gives two results: waiting for it to start reports that it does not
    // answer (4), while waiting for it to end simply times out (3), because it still exists.
    const Case cases[] = {
        {{"wait", "--timeout", "100"}, 4, "not answering"},
        {{"--pid", std::to_string(program.Pid()), "wait", "--timeout", "100"}, 4, "not answering"},
        {{"wait", "--gone", "--timeout", "100"}, 3, "to end"},
    };
    for (const Case& c : cases)
    {
        const auto start = Clock::now();
        const ToolRun run = Splashctl(c.args);
        const long long took = MsSince(start);
        EXPECT_EQ(run.exitCode, c.exitCode) << c.args[0] << ": " << run.err;
        EXPECT_NE(run.err.find(c.says), std::string::npos) << run.err;
        EXPECT_LT(took, 1500) << c.args[0] << " overshot its 100 ms timeout";
    }
    // The program must run again before quit, since a stopped process could not handle the message
    // or exit.
    ASSERT_EQ(::kill(program.Pid(), SIGCONT), 0);
    EXPECT_EQ(Splashctl({"quit"}).exitCode, 0);
    EXPECT_EQ(program.Wait(5000), 0);
}

// With --pid, each command goes to that process's program alone.
TEST(Splashctl, PidTalksToThatProgramAlone)
{
    hosttest::EndpointDir dir;
    hosttest::ChildProcess first([]
                                 { hosttest::RunStandInProgram(FrameProc, SplashProc, g_splash); });
    hosttest::ChildProcess second(
        [] { hosttest::RunStandInProgram(FrameProc, SplashProc, g_splash); });
    const std::string a = std::to_string(first.Pid());
    const std::string b = std::to_string(second.Pid());
    ASSERT_EQ(Splashctl({"--pid", a, "wait", "--timeout", "5000"}).exitCode, 0);
    ASSERT_EQ(Splashctl({"--pid", b, "wait", "--timeout", "5000"}).exitCode, 0);
    const ToolRun frameA = Splashctl({"--pid", a, "frame"});
    const ToolRun frameB = Splashctl({"--pid", b, "frame"});
    // strtoull in base 16 accepts the 0x prefix and stops at the newline. The owner read from the
    // handle is a process id, so it shows which program answered.
    const auto owner = [](const ToolRun& run)
    { return posix::HwndOwner(posix::HwndFromValue(std::strtoull(run.out.c_str(), nullptr, 16))); };
    EXPECT_EQ(owner(frameA), first.Pid()) << frameA.out;
    EXPECT_EQ(owner(frameB), second.Pid()) << frameB.out;

    // Whichever was started last, closing the other leaves it.
    EXPECT_EQ(Splashctl({"--pid", b, "close"}).exitCode, 0);
    // Each child has its own g_splash, so closing the splash window of b leaves that of a in
    // place.
    EXPECT_EQ(Splashctl({"--pid", b, "window"}).out, "0x0\n");
    EXPECT_NE(Splashctl({"--pid", a, "window"}).out, "0x0\n");
    EXPECT_EQ(Splashctl({"--pid", b, "quit"}).exitCode, 0);
    EXPECT_EQ(Splashctl({"--pid", b, "wait", "--gone", "--timeout", "5000"}).exitCode, 0);
    EXPECT_EQ(second.Wait(5000), 0);
    EXPECT_EQ(Splashctl({"--pid", b, "window"}).exitCode, 2);
    // The program of a is still running after b has ended, so waiting for it to go times out.
    EXPECT_EQ(Splashctl({"--pid", a, "wait", "--gone", "--timeout", "200"}).exitCode, 3);
    EXPECT_EQ(Splashctl({"--pid", a, "quit"}).exitCode, 0);
    EXPECT_EQ(first.Wait(5000), 0);
}

} // namespace
