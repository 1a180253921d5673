// The host library's C API against stand-ins for the program (forked processes with a frame of
// the program's class): what each call answers, and its failure statuses.
#include "host_test_support.h"
#include "stand_in_program.h"

#include "HostMessages.h"
#include "common/hwnd_id.h"
#include "host/host.h"

#include <splashwnd/host.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <functional>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <thread>

namespace
{

using Clock = std::chrono::steady_clock;

// Whole milliseconds since start, with the fraction dropped: 299.9 ms counts as 299. The lower
// bounds in the tests therefore sit a little under the timeouts they check.
long long MsSince(Clock::time_point start)
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
}

// How the stand-in's frame treats the host's messages.
enum class Behaviour
{
    Answer,       // as the real frame: the splash's handle, keep, close
    DieOnRequest, // the process ends inside WM_SPLASH_GETWINDOW
    Stall,        // WM_SPLASH_CONTROL takes two seconds
};

Behaviour g_behaviour = Behaviour::Answer;
// Null once the splash has been closed; a later WM_SPLASH_GETWINDOW then answers null rather than
// a stale handle.
HWND g_splash = nullptr;

LRESULT CALLBACK FrameProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    switch (msg)
    {
    case WM_SPLASH_GETWINDOW:
        // Ends the process with the request unanswered and without running exit handlers inherited
        // from the test process. Code 3 lets the test tell this end from a normal exit with 0.
        if (g_behaviour == Behaviour::DieOnRequest)
            ::_exit(3);
        return reinterpret_cast<LRESULT>(g_splash);
    case WM_SPLASH_CONTROL:
        // Must stay longer than the 1900 ms bound in RequestThatIsNotAnsweredInTime, or that test
        // could no longer tell a timeout from a late answer.
        if (g_behaviour == Behaviour::Stall)
            Sleep(2000);
        // Any control value other than keep closes the splash. The exchange clears g_splash before
        // DestroyWindow runs, so messages handled during the destruction already see null and a
        // second close does nothing.
        if (wParam != SPLASH_CONTROL_KEEP && g_splash)
            DestroyWindow(std::exchange(g_splash, nullptr));
        return 0;
    // An answer that depends on both parameters: 20 and 2 give 42, while swapped they would give
    // 24, so a mix-up on the way shows.
    case WM_USER + 7:
        return static_cast<LRESULT>(wParam * 2 + lParam);
    case WM_DESTROY:
        PostQuitMessage(0);
        return 0;
    }
    return DefWindowProcW(hwnd, msg, wParam, lParam);
}

// Meant for a forked child only: it changes the globals above and never returns to the test body.
[[noreturn]] void RunStandIn(Behaviour behaviour)
{
    g_behaviour = behaviour;
    hosttest::RunStandInProgram(FrameProc, DefWindowProcW, g_splash);
}

TEST(HostApi, NothingRunning)
{
    hosttest::EndpointDir dir;
    SplashHostWindow frame = &frame; // overwritten with NULL
    // With a timeout of 0 an empty search is "no program"; with a positive timeout, as below, the
    // same emptiness becomes "timed out".
    EXPECT_EQ(SplashHostFind(0, &frame), SPLASH_HOST_NO_PROGRAM);
    EXPECT_EQ(frame, nullptr);

    const auto start = Clock::now();
    EXPECT_EQ(SplashHostFind(300, &frame), SPLASH_HOST_TIMED_OUT);
    EXPECT_GE(MsSince(start), 290);
    // A wait shorter than the interval between looks ends at its own deadline, not at the
    // next look; the best of three runs, so that one slow turn of a busy machine cannot fail it.
    long long quickest = 1000;
    for (int i = 0; i < 3; ++i)
    {
        const auto begun = Clock::now();
        EXPECT_EQ(SplashHostFind(20, &frame), SPLASH_HOST_TIMED_OUT);
        quickest = std::min(quickest, MsSince(begun));
    }
    // The smallest of the three is checked, so this lower bound holds for every run, while the
    // upper bound needs only one good run: 21, 60 and 22 ms give 21 and pass.
    EXPECT_GE(quickest, 19);
    EXPECT_LT(quickest, 45) << "the wait slept past its deadline";

    // Starts non-null, so the null check after the call proves that the call itself wrote it.
    SplashHostWindow splash = &splash;
    intptr_t result = 1;
    // A null frame asks the library to look for a program itself, which is why these calls report
    // "no program" here.
    EXPECT_EQ(SplashHostGetSplash(nullptr, 0, &splash), SPLASH_HOST_NO_PROGRAM);
    EXPECT_EQ(splash, nullptr);
    EXPECT_EQ(SplashHostKeep(nullptr, 0), SPLASH_HOST_NO_PROGRAM);
    EXPECT_EQ(SplashHostClose(nullptr, 0), SPLASH_HOST_NO_PROGRAM);
    EXPECT_EQ(SplashHostQuit(nullptr), SPLASH_HOST_NO_PROGRAM);
    EXPECT_EQ(SplashHostSend(nullptr, WM_USER, 0, 0, 0, &result), SPLASH_HOST_NO_PROGRAM);
    EXPECT_EQ(SplashHostPost(nullptr, WM_USER, 0, 0), SPLASH_HOST_NO_PROGRAM);
    // With nothing running, the wait is already over, so this succeeds where the other calls do
    // not.
    EXPECT_EQ(SplashHostWaitGone(nullptr, 0), SPLASH_HOST_DONE);

    // Nowhere to put the answer.
    EXPECT_EQ(SplashHostFind(0, nullptr), SPLASH_HOST_FAILED);
    // The same call with a place for the answer gave "no program" above, so a missing output
    // pointer takes precedence over the search result.
    EXPECT_EQ(SplashHostGetSplash(nullptr, 0, nullptr), SPLASH_HOST_FAILED);
}

TEST(HostApi, StatusTexts)
{
    const SplashHostStatus statuses[] = {SPLASH_HOST_DONE, SPLASH_HOST_NO_PROGRAM,
                                         SPLASH_HOST_TIMED_OUT, SPLASH_HOST_FAILED};
    // Compares each pair once: j stays below i, so four statuses give six comparisons.
    for (std::size_t i = 0; i < std::size(statuses); ++i)
        for (std::size_t j = 0; j < i; ++j)
            EXPECT_STRNE(SplashHostStatusText(statuses[i]), SplashHostStatusText(statuses[j]));
    EXPECT_STREQ(SplashHostStatusText(static_cast<SplashHostStatus>(99)), "unknown status");
}

TEST(HostApi, DrivesTheProgram)
{
    // Declared before the child so that the fork inherits its environment settings, and so that
    // the child is killed and reaped before the folder is removed.
    hosttest::EndpointDir dir;
    hosttest::ChildProcess program([] { RunStandIn(Behaviour::Answer); });
    SplashHostWindow frame = nullptr;
    // The fork returns before the child has its window; the long wait covers that start-up.
    ASSERT_EQ(SplashHostFind(5000, &frame), SPLASH_HOST_DONE);
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(frame, static_cast<SplashHostWindow>(FindWindowW(szMainWndClass, nullptr)));

    SplashHostWindow splash = nullptr;
    // A timeout of 0 still brings back the answer from the other process, so for a request it does
    // not mean giving up at once.
    EXPECT_EQ(SplashHostGetSplash(frame, 0, &splash), SPLASH_HOST_DONE);
    EXPECT_NE(splash, nullptr);
    EXPECT_NE(splash, frame);
    SplashHostWindow found = nullptr;
    EXPECT_EQ(SplashHostGetSplash(nullptr, 0, &found), SPLASH_HOST_DONE);
    EXPECT_EQ(found, splash);

    intptr_t result = 0;
    EXPECT_EQ(SplashHostSend(frame, WM_USER + 7, 20, 2, 0, &result), SPLASH_HOST_DONE);
    EXPECT_EQ(result, 42);
    EXPECT_EQ(SplashHostPost(frame, WM_USER + 7, 0, 0), SPLASH_HOST_DONE);
    EXPECT_EQ(SplashHostKeep(frame, 0), SPLASH_HOST_DONE);

    const auto start = Clock::now();
    EXPECT_EQ(SplashHostWaitGone(frame, 300), SPLASH_HOST_TIMED_OUT);
    EXPECT_GE(MsSince(start), 290);
    EXPECT_EQ(SplashHostWaitGone(nullptr, 100), SPLASH_HOST_TIMED_OUT);

    // Closing removes the splash but not the frame: the next request still succeeds and answers
    // null.
    EXPECT_EQ(SplashHostClose(frame, 0), SPLASH_HOST_DONE);
    EXPECT_EQ(SplashHostGetSplash(frame, 0, &splash), SPLASH_HOST_DONE);
    EXPECT_EQ(splash, nullptr);

    EXPECT_EQ(SplashHostQuit(frame), SPLASH_HOST_DONE);
    // The child is reaped only by the Wait below, so this must report the window gone while the
    // ended process has not yet been collected.
    EXPECT_EQ(SplashHostWaitGone(frame, 5000), SPLASH_HOST_DONE);
    EXPECT_EQ(program.Wait(5000), 0);
    // The handle names a window that is gone: the request fails; nothing is left to find.
    EXPECT_EQ(SplashHostKeep(frame, 0), SPLASH_HOST_FAILED);
    EXPECT_EQ(SplashHostPost(frame, WM_USER, 0, 0), SPLASH_HOST_FAILED);
    EXPECT_EQ(SplashHostFind(0, &frame), SPLASH_HOST_NO_PROGRAM);
}

TEST(HostApi, ProgramThatDiesMidRequest)
{
    hosttest::EndpointDir dir;
    hosttest::ChildProcess program([] { RunStandIn(Behaviour::DieOnRequest); });
    SplashHostWindow frame = nullptr;
    ASSERT_EQ(SplashHostFind(5000, &frame), SPLASH_HOST_DONE);
    SplashHostWindow splash = &splash;
    EXPECT_EQ(SplashHostGetSplash(frame, 0, &splash), SPLASH_HOST_FAILED);
    EXPECT_EQ(splash, nullptr);
    EXPECT_EQ(program.Wait(5000), 3);
    EXPECT_EQ(SplashHostWaitGone(frame, 1000), SPLASH_HOST_DONE);
}

TEST(HostApi, RequestThatIsNotAnsweredInTime)
{
    hosttest::EndpointDir dir;
    hosttest::ChildProcess program([] { RunStandIn(Behaviour::Stall); });
    SplashHostWindow frame = nullptr;
    ASSERT_EQ(SplashHostFind(5000, &frame), SPLASH_HOST_DONE);
    const auto start = Clock::now();
    EXPECT_EQ(SplashHostKeep(frame, 300), SPLASH_HOST_TIMED_OUT);
    // The child is still asleep in its handler at this point; the ChildProcess destructor kills it
    // instead of waiting for an orderly end.
    EXPECT_LT(MsSince(start), 1900) << "the request waited for the answer";
}

// A stopped program still exists: neither found-and-answering nor gone. Every call keeps to
// its own timeout, however long a look without one may wait for an answer.
TEST(HostApi, StoppedProgramIsNotGone)
{
    hosttest::EndpointDir dir;
    hosttest::ChildProcess program([] { RunStandIn(Behaviour::Answer); });
    SplashHostWindow frame = nullptr;
    ASSERT_EQ(SplashHostFind(5000, &frame), SPLASH_HOST_DONE);
    ASSERT_EQ(::kill(program.Pid(), SIGSTOP), 0);
    const auto pid = static_cast<uint32_t>(program.Pid());
    SplashHostWindow found = nullptr;
    struct Case
    {
        const char* call;
        std::function<SplashHostStatus()> run;
        SplashHostStatus expected;
    };
    // Calls that must first find an answering frame fail; calls that already hold a handle, or
    // wait for frames to go, time out.
    const Case cases[] = {
        {"find, waiting", [&] { return SplashHostFind(100, &found); }, SPLASH_HOST_FAILED},
        {"find that process, waiting", [&] { return SplashHostFindProcess(pid, 100, &found); },
         SPLASH_HOST_FAILED},
        {"wait for the frame to go", [&] { return SplashHostWaitGone(frame, 100); },
         SPLASH_HOST_TIMED_OUT},
        {"wait for any frame to go", [&] { return SplashHostWaitGone(nullptr, 100); },
         SPLASH_HOST_TIMED_OUT},
        {"keep the frame", [&] { return SplashHostKeep(frame, 100); }, SPLASH_HOST_TIMED_OUT},
        {"keep the frame found at once", [&] { return SplashHostKeep(nullptr, 100); },
         SPLASH_HOST_FAILED},
        {"send to the frame found at once",
         [&] { return SplashHostSend(nullptr, WM_USER + 7, 1, 2, 100, nullptr); },
         SPLASH_HOST_FAILED},
    };
    for (const Case& c : cases)
    {
        const auto start = Clock::now();
        EXPECT_EQ(c.run(), c.expected) << c.call;
        const long long took = MsSince(start);
        EXPECT_GE(took, 90) << c.call << ": gave up before its timeout";
        EXPECT_LT(took, 1000) << c.call << ": overshot its 100 ms timeout";
    }
    EXPECT_EQ(SplashHostFind(0, &found), SPLASH_HOST_FAILED);
    // The program has to run again before it can handle the quit message.
    ASSERT_EQ(::kill(program.Pid(), SIGCONT), 0);
    EXPECT_EQ(SplashHostQuit(frame), SPLASH_HOST_DONE);
    EXPECT_EQ(SplashHostWaitGone(frame, 5000), SPLASH_HOST_DONE);
    EXPECT_EQ(program.Wait(5000), 0);
}

// Two programs: each process's own frame, and closing one leaves the other.
TEST(HostApi, FindProcessFindsThatProcessesProgramAlone)
{
    hosttest::EndpointDir dir;
    hosttest::ChildProcess first([] { RunStandIn(Behaviour::Answer); });
    hosttest::ChildProcess second([] { RunStandIn(Behaviour::Answer); });
    SplashHostWindow a = nullptr;
    SplashHostWindow b = nullptr;
    // Looks for the later process first, so the match has to come from the process id and not from
    // start order.
    ASSERT_EQ(SplashHostFindProcess(static_cast<uint32_t>(second.Pid()), 5000, &b),
              SPLASH_HOST_DONE);
    ASSERT_EQ(SplashHostFindProcess(static_cast<uint32_t>(first.Pid()), 5000, &a),
              SPLASH_HOST_DONE);
    EXPECT_EQ(posix::HwndOwner(static_cast<HWND>(a)), first.Pid());
    EXPECT_EQ(posix::HwndOwner(static_cast<HWND>(b)), second.Pid());

    EXPECT_EQ(SplashHostClose(b, 0), SPLASH_HOST_DONE);
    EXPECT_EQ(SplashHostQuit(b), SPLASH_HOST_DONE);
    EXPECT_EQ(second.Wait(5000), 0);
    SplashHostWindow splash = nullptr;
    EXPECT_EQ(SplashHostGetSplash(a, 0, &splash), SPLASH_HOST_DONE);
    EXPECT_NE(splash, nullptr) << "the other program's splash was closed";

    // A process without a program: nothing to find at once, and waited for until the timeout.
    SplashHostWindow none = &none;
    // The second process has been reaped, so its id no longer leads to a program.
    EXPECT_EQ(SplashHostFindProcess(static_cast<uint32_t>(second.Pid()), 0, &none),
              SPLASH_HOST_NO_PROGRAM);
    EXPECT_EQ(none, nullptr);
    const auto start = Clock::now();
    // The test process itself is alive but has no frame, so the search lasts until the timeout.
    EXPECT_EQ(SplashHostFindProcess(static_cast<uint32_t>(::getpid()), 200, &none),
              SPLASH_HOST_TIMED_OUT);
    EXPECT_GE(MsSince(start), 190);
    EXPECT_EQ(SplashHostFindProcess(0, 0, &none), SPLASH_HOST_FAILED);
    // The first program is still running, so only the null output pointer can cause this failure.
    EXPECT_EQ(SplashHostFindProcess(static_cast<uint32_t>(first.Pid()), 0, nullptr),
              SPLASH_HOST_FAILED);

    EXPECT_EQ(SplashHostQuit(a), SPLASH_HOST_DONE);
    EXPECT_EQ(first.Wait(5000), 0);
}

// A peer that listens on its endpoint after delayMs and takes connections but never answers.
[[noreturn]] void RunSilentListener(const std::string& dir, int delayMs)
{
    std::this_thread::sleep_for(std::chrono::milliseconds(delayMs));
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    // getpid runs in the child, so the socket carries the id that the test searches for.
    const std::string path = dir + "/" + std::to_string(::getpid()) + ".sock";
    // Copies at most one byte less than the array holds; the zeroed address keeps the last byte as
    // terminator.
    std::strncpy(addr.sun_path, path.c_str(), sizeof addr.sun_path - 1);
    if (fd < 0 || ::bind(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) != 0 ||
        ::listen(fd, 8) != 0)
        ::_exit(10);
    // Nothing is accepted: the kernel completes connections into the listen queue, so callers
    // connect and then wait. The loop resumes the pause if a handled signal interrupts it.
    for (;;)
        ::pause();
}

// Against a peer that never answers, each call returns at its own timeout. One silent from
// the first look on is not answering; one that appeared during the wait is still starting.
TEST(HostApi, PeerThatNeverAnswers)
{
    hosttest::EndpointDir dir;
    const std::string path = dir.Path();
    hosttest::ChildProcess late([&] { RunSilentListener(path, 150); });
    SplashHostWindow frame = nullptr;
    auto start = Clock::now();
    // The first look finds no endpoint; it appears about 150 ms into the 600 ms wait, which makes
    // the result a timeout and not a failure.
    EXPECT_EQ(SplashHostFindProcess(static_cast<uint32_t>(late.Pid()), 600, &frame),
              SPLASH_HOST_TIMED_OUT);
    EXPECT_GE(MsSince(start), 590);
    EXPECT_LT(MsSince(start), 1500);

    // The handle is built by hand because no search can return one from a peer that never answers.
    const SplashHostWindow named = posix::MakeHwnd(late.Pid(), 1);
    const struct
    {
        const char* call;
        std::function<SplashHostStatus()> run;
        SplashHostStatus expected;
    } cases[] = {
        {"find", [&] { return SplashHostFind(200, &frame); }, SPLASH_HOST_FAILED},
        {"find that process",
         [&] { return SplashHostFindProcess(static_cast<uint32_t>(late.Pid()), 200, &frame); },
         SPLASH_HOST_FAILED},
        {"send", [&] { return SplashHostSend(named, WM_USER, 0, 0, 200, nullptr); },
         SPLASH_HOST_TIMED_OUT},
        {"wait gone", [&] { return SplashHostWaitGone(named, 200); }, SPLASH_HOST_TIMED_OUT},
    };
    for (const auto& c : cases)
    {
        start = Clock::now();
        EXPECT_EQ(c.run(), c.expected) << c.call;
        EXPECT_GE(MsSince(start), 190) << c.call;
        EXPECT_LT(MsSince(start), 1000) << c.call << ": overshot its 200 ms timeout";
    }
}

// An endpoint folder that fails its checks is an error at once, not "nothing running".
TEST(HostApi, UnusableEndpointFolderFailsAtOnce)
{
    hosttest::EndpointDir dir;
    // mkdtemp creates the folder for its owner alone; 0755 opens it to other users for reading,
    // and the library then refuses it.
    ASSERT_EQ(::chmod(dir.Path().c_str(), 0755), 0);
    SplashHostWindow frame = &frame;
    const auto start = Clock::now();
    EXPECT_EQ(SplashHostFind(5000, &frame), SPLASH_HOST_FAILED);
    EXPECT_EQ(frame, nullptr);
    EXPECT_EQ(SplashHostFindProcess(1, 5000, &frame), SPLASH_HOST_FAILED);
    // Must not report "gone": a refused folder says nothing about whether a program is running.
    EXPECT_EQ(SplashHostWaitGone(nullptr, 5000), SPLASH_HOST_FAILED);
    // One limit for all three calls together, though each was allowed 5000 ms.
    EXPECT_LT(MsSince(start), 2000) << "waited for a folder that will not mend";
    // A null frame needs the search, so the folder's failure reaches these calls too instead of
    // "no program".
    EXPECT_EQ(SplashHostKeep(nullptr, 0), SPLASH_HOST_FAILED);
    EXPECT_EQ(SplashHostPost(nullptr, WM_USER, 0, 0), SPLASH_HOST_FAILED);
}

} // namespace
