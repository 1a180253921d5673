// The endpoint's bounds: its work per pass of the message loop, its accept queue, a low
// descriptor limit, and the sockets that killed processes leave behind.
#include "host_test_support.h"

#include "host/host.h"
#include "host/protocol.h"
#include "test_host.h"
#include "user/loop.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <signal.h>
#include <sys/eventfd.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <utility>

namespace
{

namespace wire = posix::host::wire;

constexpr WCHAR kEchoClass[] = u"HostBoundsEcho";
constexpr UINT kEcho = WM_USER + 1;            // sent: 1000 + wParam
constexpr UINT kDescriptorsLeft = WM_USER + 2; // sent: how many more descriptors it can open
constexpr int kStartMs = 5000;

std::vector<int> FillDescriptors(int free);

LRESULT CALLBACK EchoProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    if (msg == kEcho)
        return static_cast<LRESULT>(1000 + wParam);
    if (msg == kDescriptorsLeft)
    {
        const std::vector<int> held = FillDescriptors(0);
        for (const int fd : held)
            ::close(fd);
        return static_cast<LRESULT>(held.size());
    }
    return DefWindowProcW(hwnd, msg, wParam, lParam);
}

HWND CreateEchoWindow()
{
    return hosttest::CreateListeningWindow(EchoProc, kEchoClass, u"");
}

[[noreturn]] void ServeForEver()
{
    MSG msg;
    while (GetMessageW(&msg, nullptr, 0, 0) > 0)
        DispatchMessageW(&msg);
    ::_exit(0);
}

std::vector<std::byte> EchoRequest(HWND hwnd, WPARAM token)
{
    return posixtest::HostSendRequest(hwnd, kEcho, token, 0);
}

// The replies that have arrived on fd, without waiting.
std::vector<wire::Reply> RepliesSoFar(int fd)
{
    std::vector<std::byte> bytes;
    std::byte chunk[512];
    for (ssize_t n; (n = ::recv(fd, chunk, sizeof chunk, MSG_DONTWAIT)) > 0;)
        bytes.insert(bytes.end(), chunk, chunk + n);
    std::vector<wire::Reply> replies;
    for (std::size_t at = 0; at + wire::kReplySize <= bytes.size(); at += wire::kReplySize)
        if (const auto reply =
                wire::DecodeReply(std::span(bytes).subspan(at, wire::kReplySize), wire::Kind::Send))
            replies.push_back(*reply);
    return replies;
}

// The one reply to a request on raw, within timeoutMs.
std::optional<wire::Reply> AwaitReply(hosttest::RawConnection& raw, int timeoutMs)
{
    const auto bytes = raw.ReadUntilClosed(timeoutMs);
    if (!bytes || bytes->size() < wire::kReplySize)
        return std::nullopt;
    return wire::DecodeReply(std::span(*bytes).first(wire::kReplySize), wire::Kind::Send);
}

// Stops process pid and returns once it is stopped (kill alone returns before that).
bool Stop(pid_t pid)
{
    int status = 0;
    return ::kill(pid, SIGSTOP) == 0 && ::waitpid(pid, &status, WUNTRACED) == pid &&
           WIFSTOPPED(status);
}

// A forked target tells the test its window once it serves (and has done all it does first).
class ReadyPipe
{
public:
    ReadyPipe() { m_ok = ::pipe2(m_fds, O_CLOEXEC) == 0; }
    ~ReadyPipe()
    {
        if (m_ok)
        {
            ::close(m_fds[0]);
            ::close(m_fds[1]);
        }
    }
    ReadyPipe(const ReadyPipe&) = delete;
    ReadyPipe& operator=(const ReadyPipe&) = delete;

    void Report(HWND hwnd) const
    {
        if (::write(m_fds[1], &hwnd, sizeof hwnd) != sizeof hwnd)
            ::_exit(13);
    }
    HWND Await() const
    {
        HWND hwnd = nullptr;
        pollfd p{m_fds[0], POLLIN, 0};
        if (!m_ok || ::poll(&p, 1, kStartMs) != 1 ||
            ::read(m_fds[0], &hwnd, sizeof hwnd) != sizeof hwnd)
            return nullptr;
        return hwnd;
    }

private:
    int m_fds[2] = {-1, -1};
    bool m_ok = false;
};

// A target that creates its window, reports it and serves.
[[noreturn]] void RunEchoTarget(const ReadyPipe& ready)
{
    const HWND hwnd = CreateEchoWindow();
    if (!hwnd)
        ::_exit(10);
    ready.Report(hwnd);
    ServeForEver();
}

// One pass takes a pass's worth of connections and of requests on one connection; the rest
// waits for the next, and a client behind a busy connection is served in between.
TEST(HostEndpointPass, APassTakesABoundedShareOfConnectionsAndRequests)
{
    hosttest::EndpointDir dir;
    posixtest::HostStopListening(); // an endpoint of an earlier test may still listen elsewhere
    const HWND hwnd = CreateEchoWindow();
    ASSERT_NE(hwnd, nullptr);
    const int accepts = posixtest::HostAcceptsPerPass();
    const int requests = posixtest::HostRequestsPerPass();

    // First in the queue, a peer with more requests than a pass answers, back to back.
    constexpr int kBackToBack = 12;
    ASSERT_GT(kBackToBack, requests);
    hosttest::RawConnection chatty(::getpid());
    ASSERT_TRUE(chatty.Connected());
    std::vector<std::byte> burst;
    for (int i = 0; i < kBackToBack; ++i)
    {
        const auto request = EchoRequest(hwnd, static_cast<WPARAM>(i));
        burst.insert(burst.end(), request.begin(), request.end());
    }
    ASSERT_TRUE(chatty.Write(burst));
    // Then a crowd with a request each, more than a pass accepts.
    constexpr int kCrowd = 23;
    ASSERT_GT(kCrowd + 1, accepts);
    std::vector<std::unique_ptr<hosttest::RawConnection>> crowd;
    for (int i = 0; i < kCrowd; ++i)
    {
        crowd.push_back(std::make_unique<hosttest::RawConnection>(::getpid()));
        ASSERT_TRUE(crowd.back()->Connected());
        ASSERT_TRUE(crowd.back()->Write(EchoRequest(hwnd, static_cast<WPARAM>(100 + i))));
    }

    std::vector<wire::Reply> chattyReplies;
    std::vector<int> crowdReplies(kCrowd, 0);
    const auto take = [&]
    {
        for (const auto& reply : RepliesSoFar(chatty.Fd()))
            chattyReplies.push_back(reply);
        int served = 0;
        for (int i = 0; i < kCrowd; ++i)
        {
            crowdReplies[i] += static_cast<int>(RepliesSoFar(crowd[i]->Fd()).size());
            served += crowdReplies[i];
        }
        return served;
    };

    posix::loop::WaitAndDispatch(0);
    const int servedInFirstPass = take();
    EXPECT_EQ(static_cast<int>(chattyReplies.size()), requests)
        << "one pass answered more requests of one connection than its bound";
    EXPECT_EQ(servedInFirstPass + 1, accepts) << "one pass took more connections than its bound";
    EXPECT_EQ(crowdReplies[0], 1)
        << "the client behind the busy connection waited for all of its requests";

    for (int pass = 0; pass < 3 * kCrowd && take() < kCrowd; ++pass)
        posix::loop::WaitAndDispatch(100);
    take();
    for (int i = 0; i < kCrowd; ++i)
        EXPECT_EQ(crowdReplies[i], 1) << "client " << i;
    ASSERT_EQ(static_cast<int>(chattyReplies.size()), kBackToBack);
    for (int i = 0; i < kBackToBack; ++i)
    {
        EXPECT_EQ(chattyReplies[i].status, wire::Status::Ok);
        EXPECT_EQ(chattyReplies[i].value, static_cast<std::uint64_t>(1000 + i)) << "in order";
    }
    DestroyWindow(hwnd);
    posixtest::HostStopListening();
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE))
    {
    }
}

// A program that does not take connections leaves clients in a short queue: a lone host
// behind it is not kept waiting for a crowd that a deep queue would hold.
TEST(HostEndpointQueue, AStoppedProgramQueuesAFewDozenConnections)
{
    hosttest::EndpointDir dir;
    const ReadyPipe ready;
    hosttest::ChildProcess target([&] { RunEchoTarget(ready); });
    ASSERT_NE(ready.Await(), nullptr);
    ASSERT_TRUE(Stop(target.Pid()));
    std::vector<std::unique_ptr<hosttest::RawConnection>> queued;
    constexpr int kMostTried = 600;
    for (int i = 0; i < kMostTried; ++i)
    {
        auto c = std::make_unique<hosttest::RawConnection>(target.Pid(), true);
        if (!c->Connected())
            break;
        queued.push_back(std::move(c));
    }
    ::kill(target.Pid(), SIGCONT);
    EXPECT_GE(queued.size(), 60u);
    EXPECT_LE(queued.size(), 70u) << "the accept queue is deeper than 64";
}

// Descriptors the child holds so that only `free` are left below its limit.
std::vector<int> FillDescriptors(int free)
{
    std::vector<int> held;
    for (int fd; (fd = ::eventfd(0, EFD_CLOEXEC)) >= 0;)
        held.push_back(fd);
    for (int i = 0; i < free && !held.empty(); ++i)
    {
        ::close(held.back());
        held.pop_back();
    }
    return held;
}

// A target that listens anew under a descriptor limit of kLimit, with `freeBefore`
// descriptors free when it starts listening and `freeAfter` once it listens (-1: as it is).
constexpr rlim_t kLimit = 16;

[[noreturn]] void RunLimitedTarget(const ReadyPipe& ready, int freeBefore, int freeAfter)
{
    rlimit limit{};
    const HWND hwnd = CreateEchoWindow();
    if (!hwnd || ::getrlimit(RLIMIT_NOFILE, &limit) != 0)
        ::_exit(10);
    // The display is made on first use: make it, and run the loop once, while descriptors are
    // free (the sanitizers' checks of the types met need one too).
    MSG msg;
    PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE);
    posixtest::HostStopListening();
    limit.rlim_cur = kLimit;
    if (::setrlimit(RLIMIT_NOFILE, &limit) != 0)
        ::_exit(11);
    FillDescriptors(freeBefore);
    if (!posix::host::EnsureListening())
        ::_exit(12);
    if (freeAfter >= 0)
        FillDescriptors(freeAfter);
    ready.Report(hwnd);
    ServeForEver();
}

// Out of descriptors, the endpoint still takes a newcomer off its queue and tells it why
// (a listener left readable would be polled in a busy loop, answering no one).
TEST(HostEndpointDescriptors, WithNoDescriptorLeftANewcomerIsToldBusy)
{
    hosttest::EndpointDir dir;
    const ReadyPipe ready;
    hosttest::ChildProcess target([&] { RunLimitedTarget(ready, 8, 0); });
    const HWND hwnd = ready.Await();
    ASSERT_NE(hwnd, nullptr);
    for (WPARAM token : {1, 2})
    {
        // Queued whole before the target takes it: the BUSY it hears answers its request.
        ASSERT_TRUE(Stop(target.Pid()));
        hosttest::RawConnection newcomer(target.Pid());
        ASSERT_TRUE(newcomer.Connected());
        ASSERT_TRUE(newcomer.Write(EchoRequest(hwnd, token)));
        ::kill(target.Pid(), SIGCONT);
        const auto reply = AwaitReply(newcomer, 3000);
        ASSERT_TRUE(reply) << "newcomer " << token << " heard nothing";
        EXPECT_EQ(reply->status, wire::Status::Busy);
    }
}

// Every connection the limit allows is held by a peer that has said nothing yet; a newcomer
// with a whole request takes the place of one at once, without waiting out its grace. The
// peers never take the last of the program's descriptors: the limit counts those in use.
TEST(HostEndpointDescriptors, ANewcomerWithARequestDisplacesAYoungIdlePeer)
{
    hosttest::EndpointDir dir;
    // Five free as it starts: the endpoint's own three, and two more, of which it takes one.
    const ReadyPipe ready;
    hosttest::ChildProcess target([&] { RunLimitedTarget(ready, 5, -1); });
    const HWND window = ready.Await();
    ASSERT_NE(window, nullptr);
    // All of them queued before the target takes any: the newcomer's request is there when it
    // is taken, and the idle peers are moments old.
    ASSERT_TRUE(Stop(target.Pid()));
    std::vector<std::unique_ptr<hosttest::RawConnection>> idle;
    for (int i = 0; i < 4; ++i)
        idle.push_back(std::make_unique<hosttest::RawConnection>(target.Pid()));
    hosttest::RawConnection newcomer(target.Pid());
    ASSERT_TRUE(newcomer.Connected());
    auto requests = EchoRequest(window, 7);
    const auto second = posixtest::HostSendRequest(window, kDescriptorsLeft, 0, 0);
    requests.insert(requests.end(), second.begin(), second.end());
    ASSERT_TRUE(newcomer.Write(requests));
    ::kill(target.Pid(), SIGCONT);
    std::vector<std::byte> bytes(2 * wire::kReplySize);
    pollfd p{newcomer.Fd(), POLLIN, 0};
    ASSERT_EQ(::poll(&p, 1, 3000), 1) << "the newcomer heard nothing";
    ASSERT_EQ(::recv(newcomer.Fd(), bytes.data(), bytes.size(), MSG_WAITALL),
              static_cast<ssize_t>(bytes.size()));
    LRESULT value = 0;
    EXPECT_TRUE(posixtest::HostSendReplyValue(
        std::vector(bytes.begin(), bytes.begin() + wire::kReplySize), &value))
        << "refused (BUSY)";
    EXPECT_EQ(value, 1007);
    EXPECT_TRUE(posixtest::HostSendReplyValue(
        std::vector(bytes.begin() + wire::kReplySize, bytes.end()), &value));
    EXPECT_GE(value, 1) << "the peers took every descriptor the program had";
}

// A dead process's pid, reaped.
pid_t GonePid()
{
    hosttest::ChildProcess child([] { ::_exit(0); });
    child.Wait(kStartMs);
    return child.Pid();
}

// A socket bound at path by this process, listening on it when listen is set; -1 on failure.
int BindSocket(const std::string& path, bool listen)
{
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::strncpy(addr.sun_path, path.c_str(), sizeof addr.sun_path - 1);
    if (::bind(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) != 0 ||
        (listen && ::listen(fd, 4) != 0))
    {
        ::close(fd);
        return -1;
    }
    return fd;
}

// A program that starts listening clears the sockets of killed processes, and so does a
// look-up that finds one; nothing else in the directory goes: not a live process's socket,
// not one that something still listens on, not what is no socket.
TEST(HostEndpointStale, OnlySocketsWhoseOwnerIsGoneAreCleared)
{
    hosttest::EndpointDir dir;
    const auto path = [&](pid_t pid) { return posixtest::HostSocketPath(pid); };
    // A socket file as a killed owner leaves it: bound once, listened on by no one now.
    const auto leave = [&](pid_t pid) { ::close(BindSocket(path(pid), true)); };

    const pid_t killed = GonePid();
    leave(killed);
    const pid_t live = ::getpid() == 1 ? 2 : 1; // a pid in use, not listening there
    const int liveFd = BindSocket(path(live), false);
    const pid_t elsewhere = GonePid(); // as if its owner ran in another pid namespace
    int elsewhereFd = BindSocket(path(elsewhere), true);
    ASSERT_GE(liveFd, 0);
    ASSERT_GE(elsewhereFd, 0);
    const pid_t fileOwner = GonePid();
    std::FILE* file = std::fopen(path(fileOwner).c_str(), "w");
    ASSERT_NE(file, nullptr);
    std::fclose(file);
    const pid_t linkOwner = GonePid();
    ASSERT_EQ(::symlink(path(killed).c_str(), path(linkOwner).c_str()), 0);

    const ReadyPipe ready;
    hosttest::ChildProcess program(
        [&]
        {
            ::close(elsewhereFd); // its copy; the socket stays listened on through ours
            RunEchoTarget(ready);
        });
    ASSERT_NE(ready.Await(), nullptr);

    // Then a look-up, which tries every socket, after one more was left and the listener
    // "elsewhere" has gone too.
    const pid_t killedLater = GonePid();
    leave(killedLater);
    const auto whatStays = [&]
    {
        std::vector<bool> stays;
        for (const pid_t pid :
             {killed, live, elsewhere, fileOwner, linkOwner, program.Pid(), killedLater})
        {
            struct stat st
            {
            };
            stays.push_back(::lstat(path(pid).c_str(), &st) == 0);
        }
        return stays;
    };
    const std::vector<bool> afterStart = whatStays();
    ::close(std::exchange(elsewhereFd, -1));
    EXPECT_EQ(FindWindowW(u"HostBoundsNoSuchClass", nullptr), nullptr);
    const std::vector<bool> afterLookup = whatStays();

    struct Case
    {
        const char* what;
        bool staysAtStart;
        bool staysAfterLookup;
    };
    const Case cases[] = {
        {"killed owner's socket", false, false},
        {"live process's socket", true, true},
        {"socket listened on (then no longer)", true, false},
        {"regular file", true, true},
        {"symbolic link", true, true},
        {"the new program's own socket", true, true},
        {"socket left after the program started", true, false},
    };
    for (std::size_t i = 0; i < std::size(cases); ++i)
    {
        EXPECT_EQ(afterStart[i], cases[i].staysAtStart) << cases[i].what << ", as it starts";
        EXPECT_EQ(afterLookup[i], cases[i].staysAfterLookup) << cases[i].what << ", look-up";
    }
    ::close(liveFd);
}

} // namespace
