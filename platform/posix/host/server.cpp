// The listening side of the host endpoint. The socket and its connections are non-blocking
// and watched by the message loop, so requests are read and answered only while this
// process runs GetMessageW / PeekMessageW, as sent messages are on Windows.
#include "host.h"

#include "endpoint_dir.h"
#include "message_policy.h"
#include "protocol.h"
#include "serve_while_waiting.h"
#include "stop_listening.h"
#include "unique_fd.h"

#include "common/hwnd_id.h"
#include "user/delivery.h"
#include "user/loop.h"

#include <windows.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <poll.h>
#include <pthread.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <vector>

namespace posix::host
{
namespace
{

constexpr std::size_t kMaxConnections = 32;
constexpr int kListenBacklog = 16;
constexpr std::size_t kMaxInput = wire::kHeaderSize + wire::kMaxPayload;

struct Connection
{
    UniqueFd fd;
    std::uint64_t serial = 0; // order of arrival
    std::vector<std::byte> input;
    bool peerClosed = false;
    bool delivering = false; // its request is in a window procedure now
};

struct Server
{
    pid_t pid = 0; // the process that listens; a forked child starts over
    UniqueFd listener;
    std::string path;
    std::map<int, std::unique_ptr<Connection>> connections;
    std::uint64_t nextSerial = 0;
    bool forkHandlerInstalled = false;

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
           cred.uid == ::geteuid();
}

void Drop(int fd)
{
    loop::Unwatch(fd);
    TheServer().connections.erase(fd);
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
    while (c.input.size() < kMaxInput)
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
            c.peerClosed = true;
            return true;
        }
        if (errno == EINTR)
            continue;
        return errno == EAGAIN || errno == EWOULDBLOCK;
    }
    return true;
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

// Handles every complete request in the buffer, then waits for more or lets the peer go.
void OnConnectionReady(int fd)
{
    auto& connections = TheServer().connections;
    auto it = connections.find(fd);
    if (it == connections.end())
    {
        loop::Unwatch(fd);
        return;
    }
    if (!ReadInput(*it->second))
        return Drop(fd);
    // The window procedure may run a message loop of its own; this connection waits
    // meanwhile so that no request of it is taken out of order.
    loop::Unwatch(fd);
    for (;;)
    {
        it = connections.find(fd);
        if (it == connections.end())
            return;
        Connection& c = *it->second;
        const wire::ScanResult scan = wire::ScanRequest(c.input);
        if (scan.state == wire::Scan::Malformed)
            return Drop(fd);
        if (scan.state == wire::Scan::Incomplete)
            break;
        const auto request = wire::DecodeRequest(std::span(c.input).first(scan.size));
        if (!request)
            return Drop(fd);
        c.input.erase(c.input.begin(), c.input.begin() + static_cast<std::ptrdiff_t>(scan.size));
        const auto* m = std::get_if<wire::MessageRequest>(&*request);
        // A sender that gave up (its timeout passed) has closed: like Windows, its message is
        // never handled. A posted message is delivered all the same.
        if (c.peerClosed && !(m && m->kind == wire::Kind::Post))
            continue;
        c.delivering = true;
        const wire::Reply reply = Handle(*request);
        it = connections.find(fd);
        if (it != connections.end())
            it->second->delivering = false;
        if (it == connections.end())
            return;
        if (!it->second->peerClosed && !SendReply(fd, reply))
            return Drop(fd);
    }
    if (connections.at(fd)->peerClosed)
        return Drop(fd);
    WatchConnection(fd);
}

// Peers that hold connections open without asking cannot lock others out: the oldest one
// not inside a delivery makes room. False when every connection is delivering.
bool EvictOldestIdle()
{
    auto& connections = TheServer().connections;
    auto oldest = connections.end();
    for (auto it = connections.begin(); it != connections.end(); ++it)
        if (!it->second->delivering &&
            (oldest == connections.end() || it->second->serial < oldest->second->serial))
            oldest = it;
    if (oldest == connections.end())
        return false;
    Drop(oldest->first);
    return true;
}

void OnListenerReady()
{
    Server& server = TheServer();
    for (;;)
    {
        UniqueFd fd(
            ::accept4(server.listener.Get(), nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC));
        if (!fd)
            return; // EAGAIN, or a peer that left before we took it
        if (!SameUser(fd.Get()))
            continue; // closed at once: a peer of another user gets nothing
        if (server.connections.size() >= kMaxConnections && !EvictOldestIdle())
            continue;
        const int raw = fd.Get();
        auto c = std::make_unique<Connection>();
        c->fd = std::move(fd);
        c->serial = server.nextSerial++;
        server.connections.emplace(raw, std::move(c));
        WatchConnection(raw);
    }
}

// Closes the endpoint without removing its socket. A forked child does this first: it must
// neither answer for its parent nor remove the parent's socket.
void Forget()
{
    Server& server = TheServer();
    if (server.listener)
        loop::Unwatch(server.listener.Get());
    for (auto& [fd, c] : server.connections)
        loop::Unwatch(fd);
    server.connections.clear();
    server.listener.Reset();
    server.path.clear();
    server.pid = 0;
}

bool Listen(Server& server)
{
    std::string error;
    const auto dir = CheckedEndpointDirectory(&error);
    if (!dir)
    {
        std::fprintf(stderr, "splashwnd: host endpoint disabled: %s\n", error.c_str());
        return false;
    }
    const pid_t pid = ::getpid();
    const std::string path = SocketPath(*dir, pid);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    if (path.size() >= sizeof addr.sun_path)
    {
        std::fprintf(stderr, "splashwnd: host endpoint path too long: %s\n", path.c_str());
        return false;
    }
    std::memcpy(addr.sun_path, path.c_str(), path.size() + 1);

    UniqueFd fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
    // A socket of our pid can only be left over from a process that is gone.
    ::unlink(path.c_str());
    if (!fd || ::bind(fd.Get(), reinterpret_cast<const sockaddr*>(&addr), sizeof addr) != 0 ||
        ::chmod(path.c_str(), 0600) != 0 || ::listen(fd.Get(), kListenBacklog) != 0)
    {
        std::fprintf(stderr, "splashwnd: host endpoint %s: %s\n", path.c_str(),
                     std::strerror(errno));
        ::unlink(path.c_str());
        return false;
    }
    server.pid = pid;
    server.path = path;
    server.listener = std::move(fd);
    loop::Watch(server.listener.Get(), POLLIN, [](short) { OnListenerReady(); });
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
    if (server.pid != ::getpid() || !server.listener)
        return fds;
    fds.push_back(server.listener.Get());
    for (const auto& [fd, c] : server.connections)
        if (!c->delivering)
            fds.push_back(fd);
    return fds;
}

void ServeReady(int fd, short)
{
    if (fd == TheServer().listener.Get())
        OnListenerReady();
    else
        OnConnectionReady(fd);
}

bool EnsureListening()
{
    Server& server = TheServer();
    if (server.pid == ::getpid() && server.listener)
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
