// The calling side of the host endpoint: one connection per request, straight to the socket
// of the process the handle names, and only to a server of our own user.
#include "host.h"

#include "endpoint_dir.h"
#include "message_policy.h"
#include "protocol.h"
#include "serve_while_waiting.h"
#include "unique_fd.h"

#include "common/hwnd_id.h"

#include <windows.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <memory>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <thread>
#include <vector>

namespace posix::host
{
namespace
{

using Clock = std::chrono::steady_clock;

// A stuck or hostile peer costs a caller at most this long per question.
constexpr int kQueryWaitMs = 3000;
// A posted message is queued in the target's socket; we wait this long for its verdict,
// then count it as queued (the target reads it when its loop runs again).
constexpr int kPostVerdictWaitMs = 1000;
constexpr auto kBusyRetryPause = std::chrono::milliseconds(5);

// A fixed point in time shared by the steps of one request, so retries and interrupted waits do
// not start the allowance again.
class Deadline
{
public:
    // A negative timeout puts m_end in the past, so both queries must test m_unlimited first.
    explicit Deadline(int timeoutMs)
        : m_unlimited(timeoutMs < 0), m_end(Clock::now() + std::chrono::milliseconds(timeoutMs))
    {
    }
    // Milliseconds left for poll(): -1 without limit, 0 when passed.
    int Remaining() const
    {
        if (m_unlimited)
            return -1;
        // Rounded up: with 0.3 ms left poll() gets 1, not 0, so a wait that runs out finds
        // Passed() true, which Exchange needs to tell a timeout from a failed poll. The clamp
        // keeps the value within an int and stops it going negative, which poll() would take as no
        // limit.
        const auto left =
            std::chrono::ceil<std::chrono::milliseconds>(m_end - Clock::now()).count();
        return static_cast<int>(std::clamp<long long>(left, 0, 1 << 30));
    }
    bool Passed() const { return !m_unlimited && Clock::now() >= m_end; }

private:
    bool m_unlimited;
    Clock::time_point m_end;
};

// TimedOut is kept apart from Failed because PostRemote counts it as success.
enum class Outcome
{
    Replied,
    TimedOut,
    Failed, // unreachable, refused, or gone mid-request
};

std::optional<std::string> Directory()
{
    std::string error;
    auto dir = CheckedEndpointDirectory(&error);
    if (!dir)
    {
        // The directory is checked again on each call, but the message is printed once per
        // process.
        static bool reported = false;
        if (!std::exchange(reported, true))
            std::fprintf(stderr, "splashwnd: cannot reach other processes: %s\n", error.c_str());
    }
    return dir;
}

// The kernel supplies these credentials, not the peer's data. The pid must match as well as the
// user, so a socket named for one process but listened on by another is refused.
bool ServerIsOurs(int fd, pid_t pid)
{
    ucred cred{};
    socklen_t len = sizeof cred;
    return ::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &len) == 0 && len == sizeof cred &&
           cred.uid == ::geteuid() && cred.pid == pid;
}

void RemoveIfStale(const std::string& path, pid_t pid)
{
    // Signal 0 delivers nothing and only tests whether the process exists. ESRCH alone means it is
    // gone; EPERM would mean it exists under another user, and the file then stays.
    if (::kill(pid, 0) != 0 && errno == ESRCH)
        ::unlink(path.c_str());
}

// Returns an empty descriptor on failure. The peer's identity is checked before the descriptor is
// handed out, so no request byte goes to a server that fails the check.
UniqueFd Connect(const std::string& dir, pid_t pid, const Deadline& deadline)
{
    const std::string path = SocketPath(dir, pid);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    // sun_path is a short fixed array and must also hold the terminating zero, so a path exactly
    // as long as the array is refused rather than cut.
    if (path.size() >= sizeof addr.sun_path)
        return {};
    std::memcpy(addr.sun_path, path.c_str(), path.size() + 1);
    UniqueFd fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
    if (!fd)
        return {};
    for (;;)
    {
        if (::connect(fd.Get(), reinterpret_cast<const sockaddr*>(&addr), sizeof addr) == 0)
            break;
        if (errno == EINTR)
            continue;
        // A full backlog: the target is busy outside its message loop.
        if (errno == EAGAIN && !deadline.Passed())
        {
            // A non-blocking Unix-domain connect that meets a full backlog leaves nothing pending
            // for poll() to wait on, so the call itself is repeated.
            std::this_thread::sleep_for(kBusyRetryPause);
            continue;
        }
        // The file exists but nobody listens on it, as when its process died without removing it.
        if (errno == ECONNREFUSED)
            RemoveIfStale(path, pid);
        return {};
    }
    if (!ServerIsOurs(fd.Get(), pid))
        return {};
    return fd;
}

// Waits for fd, answering the requests that reach our own endpoint meanwhile.
bool WaitFor(int fd, short events, const Deadline& deadline)
{
    for (;;)
    {
        // Rebuilt on each round, so that descriptors opened or closed while serving a request are
        // taken into account.
        std::vector<pollfd> fds{{fd, events, 0}};
        for (const int serving : ServingDescriptors())
            fds.push_back({serving, POLLIN, 0});
        const int n = ::poll(fds.data(), fds.size(), deadline.Remaining());
        if (n < 0 && errno == EINTR)
            continue;
        // Either the time is up or poll() failed; callers that need the difference ask the
        // deadline.
        if (n <= 0)
            return false;
        // Looked at before the serving descriptors, so a ready answer is not held up by further
        // requests. Errors and hang-ups end the wait too, since poll() reports them unasked; the
        // next send or recv finds out which it was.
        if (fds[0].revents != 0)
            return true;
        for (std::size_t i = 1; i < fds.size(); ++i)
            if (fds[i].revents != 0)
                ServeReady(fds[i].fd, fds[i].revents);
    }
}

// Sends the whole request, then reads exactly kReplySize bytes. A stream socket may move any part
// at a time, so both loops keep a running count. *reply is written only when the result is
// Replied.
Outcome Exchange(int fd, std::span<const std::byte> request, wire::Kind kind,
                 const Deadline& deadline, wire::Reply* reply)
{
    std::size_t sent = 0;
    while (sent < request.size())
    {
        // MSG_NOSIGNAL makes a vanished peer an EPIPE error here instead of a SIGPIPE, which by
        // default ends the process.
        const ssize_t n =
            ::send(fd, request.data() + sent, request.size() - sent, MSG_DONTWAIT | MSG_NOSIGNAL);
        if (n > 0)
            sent += static_cast<std::size_t>(n);
        else if (n < 0 && errno == EINTR)
            continue;
        else if (n < 0 && errno == EAGAIN)
        {
            if (!WaitFor(fd, POLLOUT, deadline))
                return Outcome::TimedOut;
        }
        else
            return Outcome::Failed;
    }
    std::byte bytes[wire::kReplySize];
    std::size_t got = 0;
    while (got < sizeof bytes)
    {
        const ssize_t n = ::recv(fd, bytes + got, sizeof bytes - got, MSG_DONTWAIT);
        if (n > 0)
            got += static_cast<std::size_t>(n);
        else if (n == 0)
            return Outcome::Failed; // the owner went away or refused the request
        else if (errno == EINTR)
            continue;
        else if (errno == EAGAIN)
        {
            // A poll() that fails with time left must count as Failed: as TimedOut, PostRemote
            // would report the message as queued.
            if (!WaitFor(fd, POLLIN, deadline))
                return deadline.Passed() ? Outcome::TimedOut : Outcome::Failed;
        }
        else
            return Outcome::Failed;
    }
    const auto decoded = wire::DecodeReply(bytes, kind);
    if (!decoded)
        return Outcome::Failed;
    *reply = *decoded;
    return Outcome::Replied;
}

// One request to process pid; the connection closes on return, which tells a server that
// has not read the request yet that nobody waits for its answer.
Outcome Ask(pid_t pid, const wire::Request& request, wire::Kind kind, int timeoutMs,
            wire::Reply* reply)
{
    const auto dir = Directory();
    // To kill() in RemoveIfStale, a pid of 0 or less would mean a group of processes, not one. Our
    // own process is not asked through its socket either.
    if (!dir || pid <= 0 || pid == ::getpid())
        return Outcome::Failed;
    // One deadline covers connecting, sending and receiving: if connecting takes 1 of 3 seconds, 2
    // remain for the answer.
    const Deadline deadline(timeoutMs);
    const UniqueFd fd = Connect(*dir, pid, deadline);
    if (!fd)
        return Outcome::Failed;
    return Exchange(fd.Get(), wire::Encode(request), kind, deadline, reply);
}

// Keeps null apart from an empty string, because FindWindowW takes a null name to match any
// window.
std::optional<std::u16string> Text(LPCWSTR s)
{
    if (!s)
        return std::nullopt;
    return std::u16string(s);
}

// Win32 passes an atom as a pointer value below 0x10000, for example 0xC001, which must not be
// read as a string. Null is no atom and goes on as an absent name.
bool IsAtom(LPCWSTR s)
{
    return s && reinterpret_cast<std::uintptr_t>(s) < 0x10000;
}

} // namespace

std::optional<LRESULT> SendRemote(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam, int timeoutMs)
{
    // Tested before anything is sent, since a pointer has no meaning in another address space. The
    // owner may also answer PointerMessage, which gives the same error below.
    if (!CanCrossProcess(msg, lParam))
    {
        SetLastError(ERROR_MESSAGE_SYNC_ONLY);
        return std::nullopt;
    }
    const wire::MessageRequest m{wire::Kind::Send, HwndValue(hwnd), msg, wParam, lParam};
    wire::Reply reply{};
    // Two results are examined in turn: the outcome says whether an answer came at all, and
    // reply.status, meaningful only after Replied, says what the owner made of the request.
    switch (Ask(HwndOwner(hwnd), m, wire::Kind::Send, timeoutMs, &reply))
    {
    case Outcome::TimedOut:
        SetLastError(ERROR_TIMEOUT);
        return std::nullopt;
    case Outcome::Failed:
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return std::nullopt;
    case Outcome::Replied:
        break;
    }
    switch (reply.status)
    {
    case wire::Status::Ok:
        return static_cast<LRESULT>(reply.value);
    case wire::Status::NoWindow:
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        // The same value as from a window procedure that returned 0; the last error set here is
        // the only difference.
        return 0;
    case wire::Status::PointerMessage:
        SetLastError(ERROR_MESSAGE_SYNC_ONLY);
        return std::nullopt;
    case wire::Status::Failed:
        break;
    }
    return std::nullopt;
}

bool PostRemote(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    if (!CanCrossProcess(msg, lParam))
    {
        SetLastError(ERROR_MESSAGE_SYNC_ONLY);
        return false;
    }
    const wire::MessageRequest m{wire::Kind::Post, HwndValue(hwnd), msg, wParam, lParam};
    wire::Reply reply{};
    switch (Ask(HwndOwner(hwnd), m, wire::Kind::Post, kPostVerdictWaitMs, &reply))
    {
    case Outcome::TimedOut:
        return true; // queued in the target's socket
    case Outcome::Failed:
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return false;
    case Outcome::Replied:
        break;
    }
    if (reply.status == wire::Status::Ok)
        return true;
    // NoWindow and Failed are both reported as an invalid handle; only a pointer message has its
    // own error.
    SetLastError(reply.status == wire::Status::PointerMessage ? ERROR_MESSAGE_SYNC_ONLY
                                                              : ERROR_INVALID_WINDOW_HANDLE);
    return false;
}

// Collects pids from the socket names in the endpoint directory and asks those processes one after
// another, stopping at the first match. A null result does not tell whether nothing matched or
// some process failed to answer.
HWND FindRemote(LPCWSTR className, LPCWSTR windowName)
{
    // Atoms are local to a process; strings too long for a request match nothing we can ask.
    if (IsAtom(className) || IsAtom(windowName))
        return nullptr;
    wire::FindRequest f{Text(className), Text(windowName)};
    // An absent name counts as 0 units. The lengths must be checked here, before f is moved into
    // the request.
    const std::size_t units =
        (f.className ? f.className->size() : 0) + (f.windowName ? f.windowName->size() : 0);
    if (units > wire::kMaxFindUnits || (f.className && f.className->size() > 0xFFFF) ||
        (f.windowName && f.windowName->size() > 0xFFFF))
        return nullptr;
    const auto dir = Directory();
    if (!dir)
        return nullptr;
    std::vector<pid_t> pids;
    if (const std::unique_ptr<DIR, int (*)(DIR*)> d(::opendir(dir->c_str()), ::closedir); d)
    {
        // The listing is finished and closed before the first question, because Ask can remove
        // stale sockets from this same directory.
        while (const dirent* e = ::readdir(d.get()))
            if (const auto pid = PidFromSocketName(e->d_name); pid && *pid != ::getpid())
                pids.push_back(*pid);
    }
    // readdir promises no order; sorting makes the lowest pid with a match win.
    std::sort(pids.begin(), pids.end());
    const wire::Request request = std::move(f);
    for (const pid_t pid : pids)
    {
        wire::Reply reply{};
        // Each process gets its own kQueryWaitMs, so three silent ones can take 9 seconds
        // together. A handle whose owner is not the process that answered is passed over, and the
        // search goes on.
        if (Ask(pid, request, wire::Kind::Find, kQueryWaitMs, &reply) == Outcome::Replied &&
            reply.value != 0 && HwndOwner(HwndFromValue(reply.value)) == pid)
            return HwndFromValue(reply.value);
    }
    return nullptr;
}

bool IsRemoteWindow(HWND hwnd)
{
    wire::Reply reply{};
    // The value is read only after Replied; no answer, or any value but 1, gives false.
    return Ask(HwndOwner(hwnd), wire::IsWindowRequest{HwndValue(hwnd)}, wire::Kind::IsWindow,
               kQueryWaitMs, &reply) == Outcome::Replied &&
           reply.value == 1;
}

} // namespace posix::host
