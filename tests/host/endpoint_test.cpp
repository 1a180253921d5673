// Window messages between processes: a forked target process with one window, driven from
// the test process through the Win32 calls and, for misbehaving peers, through raw sockets.
#include "host_test_support.h"

#include "common/hwnd_id.h"
#include "host/host.h"
#include "test_host.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <grp.h>
#include <memory>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <vector>

namespace
{

using Clock = std::chrono::steady_clock;

// Runs a window in a forked process and checks what another process gets when it finds, sends to
// or posts to it. TargetProc and RunTarget form the target; the HostEndpoint fixture starts one
// per test and closes it afterwards, while other tests fork their own or make the test process the
// target. Since fork gives each process its own globals, the target's counters are read by sending
// it messages. Replies are 1000 plus the token sent, so a wrong or stale answer shows. An endpoint
// is served from its process's message calls, so a test process acting as target has to pump
// messages while it waits for a child.
constexpr WCHAR kTargetClass[] = u"HostTestTarget";
constexpr WCHAR kTargetTitle[] = u"host test target";
constexpr UINT kEcho = WM_USER + 1;       // sent: 1000 + wParam, when InSendMessage says so
constexpr UINT kRecord = WM_USER + 2;     // posted: its wParam is noted by the message loop
constexpr UINT kLastPosted = WM_USER + 3; // sent: the last noted wParam
constexpr UINT kNap = WM_USER + 4;        // posted: the handler sleeps 500 ms
constexpr UINT kEchoCount = WM_USER + 5;  // sent: how many kEcho the target has handled
constexpr UINT kCallBack = WM_USER + 6;   // sent: kEcho(lParam) sent back to window wParam
constexpr int kStartMs = 5000;

// Written by RunTarget's loop and read back through kLastPosted; it stays 0 until a kRecord has
// been retrieved.
WPARAM g_lastPosted = 0;
LRESULT g_echoes = 0;

LRESULT CALLBACK TargetProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    switch (msg)
    {
    case kEcho:
        ++g_echoes;
        // The -1 cannot be mistaken for an echo: token 5 gives 1005 when InSendMessage reports a
        // send from elsewhere, and -1 otherwise.
        return InSendMessage() ? static_cast<LRESULT>(1000 + wParam) : -1;
    case kEchoCount:
        return g_echoes;
    case kCallBack:
        // A send made inside a handler, while the original sender is still blocked. With lParam 9
        // the window in wParam answers 1009, which becomes this handler's own result.
        return SendMessageW(reinterpret_cast<HWND>(wParam), kEcho, static_cast<WPARAM>(lParam), 0);
    case kLastPosted:
        return static_cast<LRESULT>(g_lastPosted);
    case kNap:
        // Sleep retrieves no messages, so for half a second no handler of this process can run.
        Sleep(500);
        return 0;
    case WM_DESTROY:
        PostQuitMessage(0);
        return 0;
    }
    return DefWindowProcW(hwnd, msg, wParam, lParam);
}

HWND CreateTarget()
{
    return hosttest::CreateListeningWindow(TargetProc, kTargetClass, kTargetTitle);
}

// Never returns into the forked copy of the test program; _exit also skips the exit handlers
// inherited from the parent.
[[noreturn]] void RunTarget()
{
    if (!CreateTarget())
        ::_exit(10);
    MSG msg;
    while (GetMessageW(&msg, nullptr, 0, 0) > 0)
    {
        // Noted here and not in TargetProc, which proves that a posted message came out of
        // GetMessageW instead of being handed straight to the window procedure.
        if (msg.message == kRecord)
            g_lastPosted = msg.wParam;
        DispatchMessageW(&msg);
    }
    ::_exit(0);
}

class HostEndpoint : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_target.emplace([] { RunTarget(); });
        m_hwnd = hosttest::WaitForWindow(kTargetClass, kStartMs);
        ASSERT_NE(m_hwnd, nullptr) << "the target process never showed its window";
    }
    void TearDown() override
    {
        // Empty when a test has already seen its target exit and reset it; then there is no window
        // left to close.
        if (m_target)
        {
            PostMessageW(m_hwnd, WM_CLOSE, 0, 0);
            m_target->Wait(kStartMs);
        }
        m_target.reset();
    }
    pid_t TargetPid() const { return m_target->Pid(); }
    // A full round trip to the target's handler. Callers pass different tokens so that an answer
    // to an earlier request would not match.
    void ExpectStillAnswering(WPARAM token)
    {
        EXPECT_EQ(SendMessageW(m_hwnd, kEcho, token, 0), static_cast<LRESULT>(1000 + token));
    }

    // Declared before m_target, so it exists before SetUp forks and is destroyed after the child
    // object.
    hosttest::EndpointDir m_dir;
    std::optional<hosttest::ChildProcess> m_target;
    HWND m_hwnd = nullptr;
};

TEST_F(HostEndpoint, FindSendAndPostReachTheOtherProcess)
{
    // The handle itself carries the owner's pid, which is how a call finds the process to contact.
    EXPECT_EQ(posix::HwndOwner(m_hwnd), TargetPid());
    EXPECT_EQ(FindWindowW(nullptr, kTargetTitle), m_hwnd);
    EXPECT_EQ(FindWindowW(kTargetClass, kTargetTitle), m_hwnd);
    EXPECT_EQ(FindWindowW(u"NoSuchClass", nullptr), nullptr);
    // Class and title must both match when both are given.
    EXPECT_EQ(FindWindowW(kTargetClass, u"other title"), nullptr);
    EXPECT_TRUE(IsWindow(m_hwnd));

    EXPECT_EQ(SendMessageW(m_hwnd, kEcho, 5, 0), 1005) << "handler result, InSendMessage TRUE";
    DWORD_PTR result = 0;
    EXPECT_TRUE(SendMessageTimeoutW(m_hwnd, kEcho, 6, 0, SMTO_NORMAL, 2000, &result));
    EXPECT_EQ(result, 1006u);

    ASSERT_TRUE(PostMessageW(m_hwnd, kRecord, 77, 0));
    const auto end = Clock::now() + std::chrono::seconds(3);
    // Posting does not wait, and a send can overtake a posted message, so the first answers may
    // still be 0. The loop asks again for up to three seconds before the final check.
    while (SendMessageW(m_hwnd, kLastPosted, 0, 0) != 77 && Clock::now() < end)
        Sleep(10);
    EXPECT_EQ(SendMessageW(m_hwnd, kLastPosted, 0, 0), 77) << "posted through GetMessageW";
}

TEST_F(HostEndpoint, UnknownWindowsAndPointerMessagesGetNothing)
{
    // Names a live process but no window in it, so the request reaches the target and is turned
    // down there.
    const HWND unknown = posix::MakeHwnd(TargetPid(), 0x7FFFFFF0);
    EXPECT_EQ(SendMessageW(unknown, kEcho, 5, 0), 0);
    EXPECT_FALSE(IsWindow(unknown));
    EXPECT_FALSE(PostMessageW(unknown, kRecord, 1, 0));

    // WM_SETTEXT carries a pointer, which means nothing in another process and may be dead by the
    // time a posted message is handled.
    EXPECT_FALSE(PostMessageW(m_hwnd, WM_SETTEXT, 0, 0));
    // Cleared first, so an error code from an earlier call cannot satisfy the check below.
    SetLastError(0);
    EXPECT_FALSE(posix::host::PostRemote(m_hwnd, WM_SETTEXT, 0, 0));
    EXPECT_EQ(GetLastError(), ERROR_MESSAGE_SYNC_ONLY);
    // The target refuses such a message too, whoever asks.
    hosttest::RawConnection raw(TargetPid());
    ASSERT_TRUE(raw.Connected());
    // Written straight to the socket to get past the checks in this process's own calls; 0x1000
    // stands where a buffer address would be.
    ASSERT_TRUE(raw.Write(posixtest::HostSendRequest(m_hwnd, WM_GETTEXT, 16, 0x1000)));
    std::vector<std::byte> reply(posixtest::kHostReplySize);
    // A refusal is still a whole reply, so waiting for the full size works. The refusal shows in
    // HostSendReplyValue returning false.
    ASSERT_EQ(::recv(raw.Fd(), reply.data(), reply.size(), MSG_WAITALL),
              static_cast<ssize_t>(reply.size()));
    LRESULT value = 0;
    EXPECT_FALSE(posixtest::HostSendReplyValue(reply, &value));
    ExpectStillAnswering(1);
}

TEST_F(HostEndpoint, RequestWaitsWhileTheTargetSleeps)
{
    // Like a Win32 thread, the target serves a waiting send before the posted messages it has
    // not yet retrieved: give it time to start the nap first.
    ASSERT_TRUE(PostMessageW(m_hwnd, kNap, 0, 0));
    Sleep(50);
    const auto start = Clock::now();
    EXPECT_EQ(SendMessageW(m_hwnd, kEcho, 2, 0), 1002);
    // About 450 of the nap's 500 ms are left after the 50 ms pause, so a correct answer takes
    // longer than 400 ms, with some slack for timing.
    EXPECT_GE(Clock::now() - start, std::chrono::milliseconds(400))
        << "answered while the target was inside Sleep";

    // The baseline for the count below. The echo above was the first, so this is 1, and the
    // expected end value is 2: token 4 is counted, the abandoned token 3 is not.
    const LRESULT echoes = SendMessageW(m_hwnd, kEchoCount, 0, 0);
    ASSERT_TRUE(PostMessageW(m_hwnd, kNap, 0, 0));
    Sleep(50);
    DWORD_PTR result = 0;
    SetLastError(0);
    // The 100 ms limit ends well inside the remaining nap, so the sender gives up before the
    // handler could run.
    EXPECT_FALSE(SendMessageTimeoutW(m_hwnd, kEcho, 3, 0, SMTO_NORMAL, 100, &result));
    EXPECT_EQ(GetLastError(), ERROR_TIMEOUT);
    ExpectStillAnswering(4);
    EXPECT_EQ(SendMessageW(m_hwnd, kEchoCount, 0, 0), echoes + 1)
        << "a message whose sender gave up must not be handled later (as on Windows)";
}

// Look-ups and posts need no application code: they are answered while the target sleeps.
TEST_F(HostEndpoint, LookupsAndPostsAreAnsweredWhileTheTargetSleeps)
{
    ASSERT_TRUE(PostMessageW(m_hwnd, kNap, 0, 0));
    Sleep(50);
    const auto start = Clock::now();
    EXPECT_EQ(FindWindowW(kTargetClass, nullptr), m_hwnd);
    EXPECT_TRUE(IsWindow(m_hwnd));
    EXPECT_TRUE(PostMessageW(m_hwnd, kRecord, 5, 0));
    // The nap has about 450 ms to go, so finishing in under 400 ms means all three calls were
    // answered during it.
    EXPECT_LT(Clock::now() - start, std::chrono::milliseconds(400))
        << "the look-ups waited for the target's message loop";
    // This send waits out the nap and is then served ahead of the queued kRecord, so the note is
    // still 0 and not 5.
    EXPECT_EQ(SendMessageW(m_hwnd, kLastPosted, 0, 0), 0)
        << "the send came after the posted message it was queued before";
    ExpectStillAnswering(3);
}

// A process that does not answer (stopped here, with the lower pid) neither delays the window
// another process has nor passes for one without windows.
TEST(HostEndpointStopped, AStoppedProcessDoesNotSlowOrFoolFindWindow)
{
    hosttest::EndpointDir dir;
    // Its window exists once it listens.
    const auto waitForSocket = [](pid_t pid)
    {
        // Gives up quietly at the deadline; the assertions that follow then report the failure.
        const auto end = Clock::now() + std::chrono::milliseconds(kStartMs);
        while (::access(posixtest::HostSocketPath(pid).c_str(), F_OK) != 0 && Clock::now() < end)
            Sleep(10);
    };
    hosttest::ChildProcess stopped([] { RunTarget(); });
    waitForSocket(stopped.Pid());
    // Stopped only once its socket exists. The kernel can still queue connections for it, so a
    // client can connect and then hear nothing.
    ASSERT_EQ(::kill(stopped.Pid(), SIGSTOP), 0);
    hosttest::ChildProcess live([] { RunTarget(); });
    // Pids usually rise from one fork to the next but can wrap round; this catches a run in which
    // the intended order does not hold.
    ASSERT_LT(stopped.Pid(), live.Pid());
    waitForSocket(live.Pid());
    const HWND hwnd = hosttest::WaitForWindow(kTargetClass, kStartMs);
    ASSERT_NE(hwnd, nullptr);
    EXPECT_EQ(posix::HwndOwner(hwnd), live.Pid());

    const auto start = Clock::now();
    EXPECT_EQ(FindWindowW(nullptr, kTargetTitle), hwnd);
    EXPECT_LT(Clock::now() - start, std::chrono::milliseconds(2000))
        << "the answer waited for the stopped process";
    SetLastError(0);
    // The live process says no, but the stopped one might own such a window. The result is null
    // either way, so the last error is what separates "unknown" from "absent".
    EXPECT_EQ(FindWindowW(kTargetClass, u"no such title"), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_TIMEOUT)) << "not answering, not absent";

    ::kill(stopped.Pid(), SIGCONT);
    // Same call, same null result, but now both processes have answered and the last error stays
    // 0.
    SetLastError(0);
    EXPECT_EQ(FindWindowW(kTargetClass, u"no such title"), nullptr);
    EXPECT_EQ(GetLastError(), 0u) << "both answer again";
    PostMessageW(hwnd, WM_CLOSE, 0, 0);
    EXPECT_EQ(live.Wait(kStartMs), 0);
}

// Used for a window in the test process. Unlike TargetProc it posts no quit message on WM_DESTROY,
// so destroying the window leaves no WM_QUIT behind in the test's own queue.
LRESULT CALLBACK CallerProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    if (msg == kEcho)
        return InSendMessage() ? static_cast<LRESULT>(1000 + wParam) : -1;
    return DefWindowProcW(hwnd, msg, wParam, lParam);
}

// The sender's own window answers while the sender waits, so two processes sending to each
// other do not deadlock (as on Windows).
TEST_F(HostEndpoint, SenderAnswersWhileItWaits)
{
    WNDCLASSW wc{};
    wc.lpfnWndProc = CallerProc;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = u"HostTestCaller";
    RegisterClassW(&wc);
    const HWND caller = CreateWindowExW(0, wc.lpszClassName, u"", WS_POPUP, 0, 0, 8, 8, nullptr,
                                        nullptr, wc.hInstance, nullptr);
    ASSERT_NE(caller, nullptr);
    // The target can send back only if this process has an endpoint of its own, so this comes
    // before the send.
    ASSERT_TRUE(posix::host::EnsureListening());
    DWORD_PTR result = 0;
    // The target's handler sends kEcho with 9 to our window while we are still inside this call.
    // CallerProc returns 1009, the target passes it on, and it arrives as our result. The timeout
    // turns a deadlock into a failed check instead of a hung test.
    EXPECT_TRUE(SendMessageTimeoutW(m_hwnd, kCallBack, reinterpret_cast<WPARAM>(caller), 9,
                                    SMTO_NORMAL, 3000, &result));
    EXPECT_EQ(result, 1009u);
    DestroyWindow(caller);
    posixtest::HostStopListening();
}

TEST_F(HostEndpoint, WindowGoneWithItsProcess)
{
    ASSERT_TRUE(PostMessageW(m_hwnd, WM_CLOSE, 0, 0));
    // Waiting for the exit first makes sure that the calls below meet a process that is gone, not
    // one still closing.
    EXPECT_EQ(m_target->Wait(kStartMs), 0);
    EXPECT_FALSE(IsWindow(m_hwnd));
    EXPECT_EQ(SendMessageW(m_hwnd, kEcho, 1, 0), 0);
    // Has to come before the access check, since it is this look-up that removes the dead
    // process's socket.
    EXPECT_EQ(FindWindowW(kTargetClass, nullptr), nullptr);
    EXPECT_NE(::access(posixtest::HostSocketPath(TargetPid()).c_str(), F_OK), 0)
        << "the socket of a process that is gone is cleared by the next FindWindowW";
    // Tells TearDown that there is nothing left to close.
    m_target.reset();
}

TEST_F(HostEndpoint, BadRequestsCloseOnlyTheirOwnConnection)
{
    // The binary variants start from this valid request and spoil one aspect, so a refusal can be
    // traced to that aspect.
    auto good = posixtest::HostIsWindowRequest(m_hwnd);
    auto wrongMagic = good;
    wrongMagic[0] = std::byte{'X'};
    auto wrongVersion = good;
    wrongVersion[4] = std::byte{9};
    auto oversized = good;
    oversized[6] = std::byte{3}; // FIND, whose payload may vary
    oversized[10] = std::byte{0x10};
    const char text[] = "GET / HTTP/1.0\r\n\r\n";
    // One less than the array size, to leave out the terminating zero.
    std::vector<std::byte> garbage(sizeof text - 1);
    std::memcpy(garbage.data(), text, garbage.size());
    const auto truncated = std::vector<std::byte>(good.begin(), good.end() - 3);

    struct Case
    {
        const char* what;
        std::vector<std::byte> bytes;
        // Needed for the cut-off request: with the connection still open both ways, the target
        // could rightly go on waiting for the last three bytes.
        bool endInput; // shut our side after writing, as a peer that stops mid-request
    };
    const Case cases[] = {
        {"garbage", garbage, false},
        {"wrong magic", wrongMagic, false},
        {"wrong version", wrongVersion, false},
        {"oversized length", oversized, false},
        {"truncated, then end of input", truncated, true},
    };
    WPARAM token = 10;
    for (const Case& c : cases)
    {
        hosttest::RawConnection raw(TargetPid());
        ASSERT_TRUE(raw.Connected()) << c.what;
        ASSERT_TRUE(raw.Write(c.bytes)) << c.what;
        if (c.endInput)
            ::shutdown(raw.Fd(), SHUT_WR);
        // No value means the connection was still open after three seconds; an empty value means
        // it was closed without a word, which is the outcome wanted here.
        const auto got = raw.ReadUntilClosed(3000);
        ASSERT_TRUE(got) << c.what << ": connection left open";
        EXPECT_TRUE(got->empty()) << c.what << ": answered";
        // Checked after every case, with tokens 11 to 15, so that damage to the target is pinned
        // on the request that caused it.
        ExpectStillAnswering(++token);
    }
}

TEST_F(HostEndpoint, PeersThatVanishOrNeverReadCostNothing)
{
    {
        hosttest::RawConnection gone(TargetPid());
        ASSERT_TRUE(gone.Connected());
        // Leaves the target holding an incomplete request when the block ends and the socket
        // closes.
        auto half = posixtest::HostSendRequest(m_hwnd, kEcho, 1, 0);
        half.resize(half.size() / 2);
        ASSERT_TRUE(gone.Write(half));
    }
    {
        hosttest::RawConnection noReader(TargetPid());
        // A whole request this time, but the connection closes without reading, so the target may
        // find nobody there when it writes its reply.
        ASSERT_TRUE(noReader.Write(posixtest::HostSendRequest(m_hwnd, kEcho, 1, 0)));
    }
    ExpectStillAnswering(20);
    {
        // Peers that connect and say nothing, more than the target keeps (128).
        std::vector<std::unique_ptr<hosttest::RawConnection>> idle;
        for (int i = 0; i < 160; ++i)
            idle.push_back(std::make_unique<hosttest::RawConnection>(TargetPid()));
        // Sent while all 160 connections are still held, so the target has to make room for a
        // newcomer instead of turning it away.
        ExpectStillAnswering(30);
        EXPECT_NE(FindWindowW(kTargetClass, nullptr), nullptr);
    }

    // Requests without end and never a read: the target must drop us, not wait for us.
    hosttest::RawConnection flood(TargetPid());
    ASSERT_TRUE(flood.Connected());
    ::fcntl(flood.Fd(), F_SETFL, O_NONBLOCK);
    // Each of these asks for a reply that is never read, so the answers pile up on the target's
    // side.
    const auto request = posixtest::HostIsWindowRequest(m_hwnd);
    bool dropped = false;
    const auto end = Clock::now() + std::chrono::seconds(10);
    while (!dropped && Clock::now() < end)
    {
        // MSG_NOSIGNAL makes a write to a dropped connection fail with EPIPE instead of killing
        // the test with SIGPIPE. Other failures, such as a full buffer on this non-blocking
        // socket, lead to a 1 ms pause and another try until the ten seconds are up.
        const ssize_t n = ::send(flood.Fd(), request.data(), request.size(), MSG_NOSIGNAL);
        if (n < 0 && (errno == EPIPE || errno == ECONNRESET))
            dropped = true;
        else if (n < 0)
            ::poll(nullptr, 0, 1);
    }
    EXPECT_TRUE(dropped) << "the target kept serving a peer that never reads";
    ExpectStillAnswering(21);
}

// Filled by OrderProc in this process; the forked sender has its own copy, which plays no part.
std::vector<UINT> g_order;

LRESULT CALLBACK OrderProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    if (msg == kEcho || msg == kRecord)
    {
        g_order.push_back(msg);
        // The sender's exit code depends on this value: 0 when it gets 1 back, otherwise 1.
        return 1;
    }
    return DefWindowProcW(hwnd, msg, wParam, lParam);
}

// A request that reached the socket while the target was busy is served before the posted
// messages already queued, even though its connection is accepted only in that same call.
TEST(HostEndpointOrder, WaitingRequestComesBeforePostedMessages)
{
    hosttest::EndpointDir dir;
    WNDCLASSW wc{};
    wc.lpfnWndProc = OrderProc;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = u"HostTestOrder";
    RegisterClassW(&wc);
    const HWND hwnd = CreateWindowExW(0, wc.lpszClassName, u"", WS_POPUP, 0, 0, 8, 8, nullptr,
                                      nullptr, wc.hInstance, nullptr);
    ASSERT_NE(hwnd, nullptr);
    // Posted before the fork, so it is already queued when the child's request arrives.
    ASSERT_TRUE(PostMessageW(hwnd, kRecord, 0, 0));

    // The handle still names the parent as owner, so the child's send goes through the socket, not
    // to its inherited copy of the window.
    hosttest::ChildProcess sender([hwnd]
                                  { ::_exit(SendMessageW(hwnd, kEcho, 0, 0) == 1 ? 0 : 1); });
    // No messages are retrieved here, so the request stays unserved at the socket until
    // GetMessageW runs.
    Sleep(300); // the sender connects and writes meanwhile

    MSG msg{};
    // This one call does two things: it serves the waiting send, running OrderProc with kEcho, and
    // then returns the posted kRecord. The dispatch below adds the second entry.
    ASSERT_GT(GetMessageW(&msg, nullptr, 0, 0), 0);
    DispatchMessageW(&msg);
    ASSERT_EQ(g_order.size(), 2u);
    EXPECT_EQ(g_order[0], kEcho) << "the posted message came out before the waiting request";
    EXPECT_EQ(g_order[1], kRecord);
    // The callback keeps this process's loop going during the wait, in case the sender still needs
    // something from it before it can exit.
    EXPECT_EQ(sender.Wait(kStartMs,
                          []
                          {
                              MSG m{};
                              while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE))
                                  DispatchMessageW(&m);
                          }),
              0);
    DestroyWindow(hwnd);
    posixtest::HostStopListening();
}

TEST(HostEndpointUsers, PeerOfAnotherUserIsRefused)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to run a peer as another user (nobody, 65534)";
    hosttest::EndpointDir dir;
    // Here the test process itself is the target, and the children are the clients.
    const HWND hwnd = CreateTarget();
    ASSERT_NE(hwnd, nullptr);
    const std::string socketPath = posixtest::HostSocketPath(::getpid());
    // Let the other user reach the socket, so that only the credential check stands between.
    ASSERT_EQ(::chmod(dir.Path().c_str(), 0711), 0);
    // Connecting to a Unix socket takes write permission on the socket and search permission on
    // its directory; 0711 above grants the search without letting others list the names.
    ASSERT_EQ(::chmod(socketPath.c_str(), 0666), 0);

    struct Case
    {
        const char* what;
        bool dropPrivileges;
        int expected; // 0 refused, 1 answered
    };
    // The second case is the control: the same steps succeed as our own user, so the first case's
    // refusal comes from the user id and not from a mistake in the setup.
    const Case cases[] = {{"as nobody", true, 0}, {"as ourselves", false, 1}};
    const auto request = posixtest::HostIsWindowRequest(hwnd);
    for (const Case& c : cases)
    {
        hosttest::ChildProcess peer(
            [&]
            {
                // The user id goes last, because once it has changed the process may no longer
                // alter its groups.
                if (c.dropPrivileges &&
                    (::setgroups(0, nullptr) != 0 || ::setgid(65534) != 0 || ::setuid(65534) != 0))
                    ::_exit(20);
                sockaddr_un addr{};
                addr.sun_family = AF_UNIX;
                // Copying at most one byte less than the field holds keeps the final zero from the
                // initialiser.
                std::strncpy(addr.sun_path, socketPath.c_str(), sizeof addr.sun_path - 1);
                const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
                if (::connect(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) != 0)
                    ::_exit(21);
                ::send(fd, request.data(), request.size(), MSG_NOSIGNAL);
                std::byte reply[posixtest::kHostReplySize];
                pollfd p{fd, POLLIN, 0};
                // A closed connection also counts as readable, so a refused peer gets past this at
                // once. Exit code 22 therefore means silence, which is kept apart from refusal.
                if (::poll(&p, 1, 5000) <= 0)
                    ::_exit(22);
                // A whole reply gives 1. End of input, an error or a partial reply gives 0, the
                // code for refused.
                const ssize_t n = ::recv(fd, reply, sizeof reply, MSG_WAITALL);
                ::_exit(n == static_cast<ssize_t>(posixtest::kHostReplySize) ? 1 : 0);
            });
        // The endpoint is served by this process's message loop, so the callback has to run it or
        // even the permitted peer would time out. The limit exceeds the peer's own five seconds,
        // so its exit code arrives first.
        const auto status = peer.Wait(10000,
                                      []
                                      {
                                          MSG msg;
                                          while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE))
                                              DispatchMessageW(&msg);
                                          Sleep(5);
                                      });
        EXPECT_EQ(status, c.expected) << c.what;
    }
    ::chmod(dir.Path().c_str(), 0700);
    DestroyWindow(hwnd);
    posixtest::HostStopListening();
    // Take the WM_QUIT its WM_DESTROY posted, so that later forks start with an empty queue.
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE))
    {
    }
}

// A stand-in server in a child process, as root or as nobody, that says yes to any
// ISWINDOW: the client must believe it only when it runs as our own user.
TEST(HostEndpointUsers, ServerOfAnotherUserIsNotBelieved)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to run a server as another user (nobody, 65534)";
    hosttest::EndpointDir dir;
    struct Case
    {
        const char* what;
        bool dropPrivileges;
        BOOL believed;
    };
    const Case cases[] = {{"server as nobody", true, FALSE}, {"server as ourselves", false, TRUE}};
    // Built before the fork, so the child inherits it and can send it whatever the request says.
    const auto reply = posixtest::HostIsWindowReply(true);
    for (const Case& c : cases)
    {
        ASSERT_EQ(::chmod(dir.Path().c_str(), 0777), 0); // let nobody bind there
        int ready[2];
        // Lets the child announce that it is listening; without it the client could try to connect
        // before the socket exists.
        ASSERT_EQ(::pipe(ready), 0);
        hosttest::ChildProcess server(
            [&]
            {
                if (c.dropPrivileges &&
                    (::setgroups(0, nullptr) != 0 || ::setgid(65534) != 0 || ::setuid(65534) != 0))
                    ::_exit(20);
                sockaddr_un addr{};
                addr.sun_family = AF_UNIX;
                // Named after the child's own pid, since the client derives the socket from the
                // pid inside the handle.
                const std::string path = dir.Path() + "/" + std::to_string(::getpid()) + ".sock";
                std::strncpy(addr.sun_path, path.c_str(), sizeof addr.sun_path - 1);
                const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
                if (::bind(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) != 0 ||
                    ::listen(fd, 4) != 0 || ::write(ready[1], "r", 1) != 1)
                    ::_exit(21);
                const int peer = ::accept(fd, nullptr, nullptr);
                std::byte request[64];
                // Answers yes to whatever arrives and ends when the client closes. If accept
                // failed, recv fails too and the child simply exits.
                while (::recv(peer, request, sizeof request, 0) > 0)
                    ::send(peer, reply.data(), reply.size(), MSG_NOSIGNAL);
                ::_exit(0);
            });
        ::close(ready[1]);
        // The parent's write end is already closed, so a child that dies early leaves end of
        // input: poll wakes, read returns 0, and the assertion fails without waiting out the five
        // seconds.
        pollfd p{ready[0], POLLIN, 0};
        char byte = 0;
        ASSERT_TRUE(::poll(&p, 1, 5000) == 1 && ::read(ready[0], &byte, 1) == 1) << c.what;
        ::close(ready[0]);
        // Private again before the client looks. A directory open to others is refused outright,
        // which would give FALSE in both cases and hide whether the server's user was checked.
        ASSERT_EQ(::chmod(dir.Path().c_str(), 0700), 0);
        // The server never created a window 1, so TRUE can come only from believing its reply.
        EXPECT_EQ(IsWindow(posix::MakeHwnd(server.Pid(), 1)), c.believed) << c.what;
    }
}

} // namespace
