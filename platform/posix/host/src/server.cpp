// The listening side of the host endpoint. The socket and its connections are non-blocking
// and watched by the message loop. Sent messages are handled only while this process runs
// GetMessageW / PeekMessageW (or waits on a send of its own), before posted messages, as on
// Windows; requests that run no application code (finding a window, whether one exists,
// queueing a posted message) are answered in Sleep too. Every pass does a bounded amount of
// work, so no number of clients starves timers, input or posted messages.
#include "host/host.h"

#include "endpoint_dir.h"
#include "message_policy.h"
#include "pass_bounds.h"
#include "host/protocol.h"
#include "serve_while_waiting.h"
#include "stop_listening.h"
#include "termination.h"
#include "unique_fd.h"

#include "common/diagnostic.h"
#include "common/hwnd_id.h"
#include "kernel/sleep_wait.h"
#include "user/delivery.h"
#include "user/loop.h"

#include <windows.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <map>
#include <memory>
#include <optional>
#include <poll.h>
#include <pthread.h>
#include <sys/eventfd.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <vector>

namespace posix::host
{
namespace
{

using Clock = std::chrono::steady_clock;

// Enough for a crowd of hosts without a refusal. A low descriptor limit lowers it: the
// endpoint takes at most half of the descriptors free when the first peer comes, the program
// keeping the rest (descriptors past kCountedDescriptors are not counted). Counted then, not
// as it starts listening: counting polls thousands of descriptors, and a program that is
// about to show its first window has better things to do.
constexpr std::size_t kMaxConnections = 128;
constexpr int kCountedDescriptors = 4096;
// Clients beyond the connections wait in the kernel's queue, which costs no descriptors,
// rather than being refused: 64 hold a crowd of 50 (one may have a connection here and its
// next one queued). A deeper queue serves a crowd in turn and so keeps a lone newcomer
// waiting for all of it.
constexpr int kListenBacklog = 64;
constexpr std::size_t kMaxInput = wire::kHeaderSize + wire::kMaxPayload;
// A connection that has not sent a whole request within this long may make room for others.
constexpr auto kIdleGrace = std::chrono::milliseconds(200);

// What a pass may run: everything, or only what runs no application code (inside Sleep).
enum class Scope
{
    Everything,
    NoApplicationCode,
};

struct Connection
{
    UniqueFd fd;
    Clock::time_point opened;
    std::vector<std::byte> input;
    bool peerClosed = false;
    bool readDry = false;    // the last read took all there was: peerClosed was current then
    bool delivering = false; // its request is in a window procedure now
    bool queued = false;     // input may hold whole requests not handled yet
};

struct Server
{
    pid_t pid = 0; // the process that listens; a forked child starts over
    UniqueFd listener;
    UniqueFd wake; // readable while connections are queued for the message loop
    // Held for a newcomer when the process has no descriptor left, so that it is taken from
    // the listener's queue (which would otherwise stay readable) and told BUSY.
    UniqueFd spare;
    bool listenerPaused = false; // no descriptor and no spare: the listener is not watched
    std::string path;
    std::map<int, std::unique_ptr<Connection>> connections;
    std::optional<std::size_t> maxConnections; // counted on the first newcomer
    uid_t uid = 0;                             // peers must be of this user
    bool forkHandlerInstalled = false;
    bool reportedFailure = false;

    ~Server()
    {
        if (pid == ::getpid() && !path.empty())
            ::unlink(path.c_str());
    }
};

Server& TheServer()
{
    static Server server;
    return server;
}

bool SameUser(int fd)
{
    ucred cred{};
    socklen_t len = sizeof cred;
    return ::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &len) == 0 && len == sizeof cred &&
           cred.uid == TheServer().uid;
}

// The descriptors open below `below`, in one call: poll marks the others POLLNVAL.
std::size_t DescriptorsInUse(int below)
{
    std::vector<pollfd> fds(static_cast<std::size_t>(below));
    for (int fd = 0; fd < below; ++fd)
        fds[static_cast<std::size_t>(fd)] = {fd, 0, 0};
    if (::poll(fds.data(), fds.size(), 0) < 0)
        return 0;
    return static_cast<std::size_t>(
        std::ranges::count_if(fds, [](const pollfd& p) { return (p.revents & POLLNVAL) == 0; }));
}

std::size_t ConnectionLimit()
{
    rlimit limit{};
    if (::getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY)
        return kMaxConnections;
    const auto counted = static_cast<int>(std::min<rlim_t>(limit.rlim_cur, kCountedDescriptors));
    const std::size_t used = DescriptorsInUse(counted);
    const std::size_t free = limit.rlim_cur > used ? limit.rlim_cur - used : 0;
    return std::clamp<std::size_t>(free / 2, 1, kMaxConnections);
}

Connection* FindConnection(int fd)
{
    auto& connections = TheServer().connections;
    const auto it = connections.find(fd);
    return it == connections.end() ? nullptr : it->second.get();
}

void OnListenerReady(Scope scope);

void WatchListener()
{
    Server& server = TheServer();
    server.listenerPaused = false;
    loop::Watch(server.listener.Get(), POLLIN, [](short) { OnListenerReady(Scope::Everything); });
}

// Takes the spare descriptor back. Without it the listener rests until a descriptor is free
// again, rather than being polled, readable, in vain.
void KeepSpare()
{
    Server& server = TheServer();
    if (!server.spare)
        server.spare.Reset(::eventfd(0, EFD_CLOEXEC));
    if (server.spare && server.listenerPaused)
        WatchListener();
    else if (!server.spare && !server.listenerPaused)
    {
        server.listenerPaused = true;
        loop::Unwatch(server.listener.Get());
    }
}

void Drop(int fd)
{
    loop::Unwatch(fd);
    TheServer().connections.erase(fd);
    if (TheServer().listenerPaused)
        KeepSpare();
}

void SignalWake()
{
    const std::uint64_t one = 1;
    if (const int fd = TheServer().wake.Get(); fd >= 0) [[maybe_unused]]
        const ssize_t n = ::write(fd, &one, sizeof one);
}

void DrainWake()
{
    std::uint64_t count = 0;
    if (const int fd = TheServer().wake.Get(); fd >= 0) [[maybe_unused]]
        const ssize_t n = ::read(fd, &count, sizeof count);
}

// A sender whose timeout passed has closed its side; its request is dropped unhandled. A
// socket read dry a moment ago needs no second look.
bool PeerHasClosed(const Connection& c, bool justRead)
{
    if (c.peerClosed || (justRead && c.readDry))
        return c.peerClosed;
    pollfd p{c.fd.Get(), POLLRDHUP, 0};
    return ::poll(&p, 1, 0) == 1 && (p.revents & (POLLRDHUP | POLLHUP | POLLERR)) != 0;
}

bool RunsApplicationCode(const wire::Request& request)
{
    const auto* m = std::get_if<wire::MessageRequest>(&request);
    return m != nullptr && m->kind == wire::Kind::Send;
}

wire::Reply HandleMessage(const wire::MessageRequest& m)
{
    wire::Reply reply{m.kind, wire::Status::Ok, 0};
    const HWND hwnd = HwndFromValue(m.hwnd);
    const auto lParam = static_cast<LPARAM>(m.lParam);
    if (!CanCrossProcess(m.msg, lParam))
        reply.status = wire::Status::PointerMessage;
    else if (!user::IsLocalWindow(hwnd))
        reply.status = wire::Status::NoWindow;
    else if (m.kind == wire::Kind::Send)
        reply.value = static_cast<std::uint64_t>(
            user::DeliverSentMessage(hwnd, m.msg, static_cast<WPARAM>(m.wParam), lParam));
    else if (PostMessageW(hwnd, m.msg, static_cast<WPARAM>(m.wParam), lParam))
        reply.value = 1;
    else
        reply.status = wire::Status::Failed;
    return reply;
}

wire::Reply Handle(const wire::Request& request)
{
    if (const auto* m = std::get_if<wire::MessageRequest>(&request))
        return HandleMessage(*m);
    if (const auto* f = std::get_if<wire::FindRequest>(&request))
    {
        const HWND found = user::FindLocalWindow(f->className ? f->className->c_str() : nullptr,
                                                 f->windowName ? f->windowName->c_str() : nullptr);
        return {wire::Kind::Find, wire::Status::Ok, HwndValue(found)};
    }
    const auto& w = std::get<wire::IsWindowRequest>(request);
    return {wire::Kind::IsWindow, wire::Status::Ok,
            user::IsLocalWindow(HwndFromValue(w.hwnd)) ? 1u : 0u};
}

// Reads what has arrived, without blocking. False when the connection must go.
bool ReadInput(Connection& c)
{
    c.readDry = false;
    while (c.input.size() < kMaxInput && !c.peerClosed)
    {
        std::byte chunk[512];
        const std::size_t want = std::min(sizeof chunk, kMaxInput - c.input.size());
        const ssize_t n = ::recv(c.fd.Get(), chunk, want, MSG_DONTWAIT);
        if (n > 0)
        {
            c.input.insert(c.input.end(), chunk, chunk + n);
            continue;
        }
        if (n == 0)
        {
            c.peerClosed = c.readDry = true;
            return true;
        }
        if (errno == EINTR)
            continue;
        c.readDry = true;
        return errno == EAGAIN || errno == EWOULDBLOCK;
    }
    return true;
}

bool HasWholeRequest(const Connection& c)
{
    return wire::ScanRequest(c.input).state == wire::Scan::Complete;
}

bool SendReply(int fd, const wire::Reply& reply)
{
    const auto bytes = wire::Encode(reply);
    // A reply is far smaller than any socket buffer; a peer that does not read loses it.
    const ssize_t n = ::send(fd, bytes.data(), bytes.size(), MSG_DONTWAIT | MSG_NOSIGNAL);
    return n == static_cast<ssize_t>(bytes.size());
}

void OnConnectionReady(int fd);

void WatchConnection(int fd)
{
    loop::Watch(fd, POLLIN, [fd](short) { OnConnectionReady(fd); });
}

// Handles the whole requests at the front of the buffer, at most a pass's worth and, within
// scope, stopping at the first request that must wait for the message loop. What is left
// stays queued; the message loop hears of it through the wake descriptor. justRead: its
// socket was read just before this call.
void Advance(int fd, Scope scope, bool justRead)
{
    Connection* c = FindConnection(fd);
    if (c == nullptr || c->delivering)
        return;
    // The window procedure may run a message loop of its own; this connection waits
    // meanwhile so that no request of it is taken out of order.
    loop::Unwatch(fd);
    c->queued = false;
    for (int handled = 0;; ++handled)
    {
        c = FindConnection(fd);
        if (c == nullptr)
            return;
        const wire::ScanResult scan = wire::ScanRequest(c->input);
        if (scan.state == wire::Scan::Malformed)
            return Drop(fd);
        if (scan.state == wire::Scan::Incomplete)
            break;
        const auto request = wire::DecodeRequest(std::span(c->input).first(scan.size));
        if (!request)
            return Drop(fd);
        if (handled == kMaxRequestsPerPass ||
            (scope == Scope::NoApplicationCode && RunsApplicationCode(*request)))
        {
            c->queued = true;
            SignalWake();
            return;
        }
        c->input.erase(c->input.begin(), c->input.begin() + static_cast<std::ptrdiff_t>(scan.size));
        const auto* m = std::get_if<wire::MessageRequest>(&*request);
        // A sender that gave up (its timeout passed) has closed: like Windows, its message is
        // never handled. A posted message is delivered all the same.
        if (!(m && m->kind == wire::Kind::Post) && PeerHasClosed(*c, justRead))
            continue;
        c->delivering = true;
        const wire::Reply reply = Handle(*request);
        justRead = false; // the handling may have taken long
        c = FindConnection(fd);
        if (c == nullptr)
            return;
        c->delivering = false;
        if (!c->peerClosed && !SendReply(fd, reply))
            return Drop(fd);
    }
    if (c->peerClosed)
        return Drop(fd);
    WatchConnection(fd);
}

void OnConnectionReady(int fd)
{
    Connection* c = FindConnection(fd);
    if (c == nullptr)
        return loop::Unwatch(fd);
    if (!ReadInput(*c))
        return Drop(fd);
    Advance(fd, Scope::Everything, true);
}

// Handles the connections queued for the message loop.
void OnWake()
{
    DrainWake();
    std::vector<int> queued;
    for (const auto& [fd, c] : TheServer().connections)
        if (c->queued && !c->delivering)
            queued.push_back(fd);
    for (const int fd : queued)
        Advance(fd, Scope::Everything, false);
}

// Closing over unread bytes would reset the connection and lose the reply: take what the
// peer has sent so far first.
void RefuseBusy(int fd)
{
    SendReply(fd, wire::Reply{static_cast<wire::Kind>(0), wire::Status::Busy, 0});
    std::byte sink[kMaxInput];
    while (::recv(fd, sink, sizeof sink, MSG_DONTWAIT) > 0)
    {
    }
}

// Room for one more connection: an idle one goes (no whole request sent, not being served),
// the oldest first. For a newcomer that has sent a whole request any idle one may go; for one
// that has not, only one idle for kIdleGrace. One that has sent a whole request stays until
// it is answered: each candidate is read before it goes.
bool MakeRoom(bool forRequest)
{
    auto& connections = TheServer().connections;
    const auto now = Clock::now();
    std::vector<std::pair<Clock::time_point, int>> idle;
    for (const auto& [fd, c] : connections)
        if (!c->delivering && !c->queued && (forRequest || now - c->opened >= kIdleGrace))
            idle.emplace_back(c->opened, fd);
    std::sort(idle.begin(), idle.end());
    for (const auto& [opened, fd] : idle)
    {
        Connection& c = *connections.at(fd);
        if (!ReadInput(c))
        {
            Drop(fd);
            return true;
        }
        if (HasWholeRequest(c))
        {
            c.queued = true;
            SignalWake();
            continue;
        }
        // Nothing of it was handled: told BUSY, it may ask again.
        RefuseBusy(fd);
        Drop(fd);
        return true;
    }
    return false;
}

UniqueFd Accept()
{
    return UniqueFd(
        ::accept4(TheServer().listener.Get(), nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC));
}

void OnListenerReady(Scope scope)
{
    Server& server = TheServer();
    if (!server.maxConnections)
        server.maxConnections = ConnectionLimit();
    for (int accepted = 0; accepted < kMaxAcceptsPerPass; ++accepted)
    {
        UniqueFd fd = Accept();
        // Out of descriptors: the spare one takes the newcomer, who gets a connection only if
        // an idle one makes room for it.
        const bool onSpare = !fd && (errno == EMFILE || errno == ENFILE) && server.spare;
        if (onSpare)
        {
            server.spare.Reset();
            fd = Accept();
        }
        if (!fd)
            return KeepSpare(); // EAGAIN, or a peer that left before we took it
        if (!SameUser(fd.Get()))
        {
            fd.Reset(); // closed at once: a peer of another user gets nothing
            KeepSpare();
            continue;
        }
        auto c = std::make_unique<Connection>();
        c->fd = std::move(fd);
        c->opened = Clock::now();
        const int raw = c->fd.Get();
        // A client writes its request right after connecting, so it is usually here already:
        // read now, it is served without another turn of the loop.
        const bool read = ReadInput(*c);
        const bool full = onSpare || server.connections.size() >= *server.maxConnections;
        if (read && full && !MakeRoom(HasWholeRequest(*c)))
            RefuseBusy(raw);
        else if (read)
            server.connections.emplace(raw, std::move(c));
        c.reset();
        KeepSpare(); // in the descriptor MakeRoom freed, or the refused newcomer's
        if (server.connections.contains(raw))
            Advance(raw, scope, true);
    }
}

bool Listening()
{
    const Server& server = TheServer();
    return server.pid == ::getpid() && server.listener;
}

// Sleep's wait: look-ups and posts are answered until the deadline; sent messages stay
// queued for the message loop.
void SleepServing(Clock::time_point deadline)
{
    for (;;)
    {
        const auto now = Clock::now();
        if (now >= deadline)
            return;
        int timeoutMs = -1;
        if (deadline != Clock::time_point::max())
            timeoutMs = static_cast<int>(std::clamp<long long>(
                std::chrono::ceil<std::chrono::milliseconds>(deadline - now).count(), 1, 1 << 30));
        std::vector<pollfd> fds;
        if (Listening())
        {
            if (!TheServer().listenerPaused)
                fds.push_back({TheServer().listener.Get(), POLLIN, 0});
            for (const auto& [fd, c] : TheServer().connections)
                if (!c->delivering && !c->queued)
                    fds.push_back({fd, POLLIN, 0});
        }
        const int n = ::poll(fds.data(), fds.size(), timeoutMs);
        if (n <= 0)
            continue; // the deadline, or a signal: look again
        for (const pollfd& p : fds)
        {
            if (p.revents == 0)
                continue;
            if (p.fd == TheServer().listener.Get())
            {
                OnListenerReady(Scope::NoApplicationCode);
                continue;
            }
            Connection* c = FindConnection(p.fd);
            if (c == nullptr)
                continue;
            if (!ReadInput(*c))
            {
                Drop(p.fd);
                continue;
            }
            Advance(p.fd, Scope::NoApplicationCode, true);
        }
    }
}

// Closes the endpoint without removing its socket. A forked child does this first: it must
// neither answer for its parent nor remove the parent's socket.
void Forget()
{
    Server& server = TheServer();
    if (server.listener)
        loop::Unwatch(server.listener.Get());
    if (server.wake)
        loop::Unwatch(server.wake.Get());
    for (auto& [fd, c] : server.connections)
        loop::Unwatch(fd);
    server.connections.clear();
    server.listener.Reset();
    server.wake.Reset();
    server.spare.Reset();
    server.listenerPaused = false;
    server.path.clear();
    server.pid = 0;
    kernel::SetSleepWaiter(nullptr);
    ForgetSocketOnTermination();
}

// Each reason once per process: every window created asks for the endpoint again.
bool ReportFailure(const std::string& text)
{
    static std::string last;
    if (text != last)
        Diagnostic("host endpoint disabled: " + text);
    last = text;
    return false;
}

bool Listen(Server& server)
{
    std::string error;
    const auto dir = CheckedEndpointDirectory(&error);
    if (!dir)
        return ReportFailure(error);
    const pid_t pid = ::getpid();
    const std::string path = SocketPath(*dir, pid);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    if (path.size() >= sizeof addr.sun_path)
        return ReportFailure("the socket path is too long: " + Quoted(path));
    std::memcpy(addr.sun_path, path.c_str(), path.size() + 1);

    UniqueFd fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
    UniqueFd wake(::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC));
    UniqueFd spare(::eventfd(0, EFD_CLOEXEC));
    // A socket of our pid can only be left over from a process that is gone.
    ::unlink(path.c_str());
    if (!fd || !wake || !spare ||
        ::bind(fd.Get(), reinterpret_cast<const sockaddr*>(&addr), sizeof addr) != 0 ||
        ::chmod(path.c_str(), 0600) != 0 || ::listen(fd.Get(), kListenBacklog) != 0)
    {
        const int saved = errno;
        ::unlink(path.c_str());
        return ReportFailure(Quoted(path) + ": " + std::strerror(saved));
    }
    server.pid = pid;
    server.uid = ::geteuid();
    server.maxConnections.reset();
    server.path = path;
    server.listener = std::move(fd);
    server.wake = std::move(wake);
    server.spare = std::move(spare);
    RemoveSocketOnTermination(path);
    RemoveStaleSockets(*dir);
    WatchListener();
    loop::Watch(server.wake.Get(), POLLIN, [](short) { OnWake(); });
    kernel::SetSleepWaiter(SleepServing);
    return true;
}

} // namespace

void StopListening()
{
    Server& server = TheServer();
    if (server.pid == ::getpid() && !server.path.empty())
        ::unlink(server.path.c_str());
    Forget();
}

std::vector<int> ServingDescriptors()
{
    Server& server = TheServer();
    std::vector<int> fds;
    if (!Listening())
        return fds;
    if (!server.listenerPaused)
        fds.push_back(server.listener.Get());
    fds.push_back(server.wake.Get());
    for (const auto& [fd, c] : server.connections)
        if (!c->delivering && !c->queued)
            fds.push_back(fd);
    return fds;
}

void ServeReady(int fd, short)
{
    if (fd == TheServer().listener.Get())
        OnListenerReady(Scope::Everything);
    else if (fd == TheServer().wake.Get())
        OnWake();
    else
        OnConnectionReady(fd);
}

bool EnsureListening()
{
    Server& server = TheServer();
    if (Listening())
        return true;
    if (server.pid != 0)
        Forget();
    if (!server.forkHandlerInstalled)
    {
        ::pthread_atfork(nullptr, nullptr, Forget);
        server.forkHandlerInstalled = true;
    }
    return Listen(server);
}

std::string EndpointDirectory()
{
    return CheckedEndpointDirectory(nullptr).value_or(std::string());
}

} // namespace posix::host
