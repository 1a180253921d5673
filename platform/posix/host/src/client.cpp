// The calling side of the host endpoint: one connection per request, straight to the socket
// of the process the handle names, and only to a server of our own user.
#include "host/client.h"

#include "endpoint_dir.h"
#include "message_policy.h"
#include "host/protocol.h"
#include "unique_fd.h"

#include "common/diagnostic.h"
#include "common/hwnd_id.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <memory>
#include <poll.h>
#include <random>
#include <span>
#include <sys/socket.h>
#include <sys/un.h>
#include <thread>
#include <utility>
#include <vector>

namespace posix::host::client
{
namespace
{

using Clock = std::chrono::steady_clock;

// A posted message is queued in the target's socket; we wait this long for its verdict,
// then count it as queued (the target reads it when its loop runs again).
constexpr int kPostVerdictWaitMs = 1000;
// An owner without room is asked again after a pause that starts short and doubles up to
// the longest; each is drawn from the upper half of its range, so that a crowd refused at
// once does not come back at once.
constexpr auto kFirstRetryPause = std::chrono::microseconds(100);
constexpr auto kLongestRetryPause = std::chrono::microseconds(5000);

class Deadline
{
public:
    explicit Deadline(int timeoutMs)
        : unlimited_(timeoutMs < 0), end_(Clock::now() + std::chrono::milliseconds(timeoutMs))
    {
    }
    // Milliseconds left for poll(): -1 without limit, 0 when passed.
    int Remaining() const
    {
        if (unlimited_)
            return -1;
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(end_ - Clock::now()).count();
        return static_cast<int>(std::clamp<long long>(left, 0, 1 << 30));
    }
    bool Passed() const { return !unlimited_ && Clock::now() >= end_; }

private:
    bool unlimited_;
    Clock::time_point end_;
};

class RetryPause
{
public:
    std::chrono::microseconds Next()
    {
        // Seeded at the first pause, which most requests never take: processes forked from
        // one parent must not pause alike.
        if (!random_)
            random_.emplace(
                static_cast<std::uint_fast32_t>(::getpid()) * 2654435761u ^
                static_cast<std::uint_fast32_t>(Clock::now().time_since_epoch().count()));
        const auto range = range_;
        range_ = std::min(range_ * 2, kLongestRetryPause);
        std::uniform_int_distribution<long long> pick(range.count() / 2, range.count());
        return std::chrono::microseconds(pick(*random_));
    }

private:
    std::optional<std::minstd_rand> random_;
    std::chrono::microseconds range_ = kFirstRetryPause;
};

enum class Outcome
{
    Replied,
    TimedOut,    // the owner did not answer in time: alive, but busy or stopped
    Unreachable, // no such endpoint, or not one of our user's
    Dropped,     // the connection ended without an answer
    NoRoom,      // never taken: the owner had no room for us until the deadline
    NoDirectory, // the endpoint directory cannot be used
};

std::optional<std::string> Directory()
{
    std::string error;
    auto dir = CheckedEndpointDirectory(&error);
    if (!dir)
    {
        static bool s_reported = false;
        if (!std::exchange(s_reported, true))
            Diagnostic("cannot reach other processes: " + error);
    }
    return dir;
}

// Polls for descriptors, answering the requests that reach our own endpoint meanwhile.
// Returns poll's count for fds alone (without the serving ones), or -1.
int PollServing(std::vector<pollfd>& fds, const Serving& serving, const timespec* timeout)
{
    const std::size_t asked = fds.size();
    if (serving.descriptors)
        for (const int fd : serving.descriptors())
            fds.push_back({fd, POLLIN, 0});
    const int n = ::ppoll(fds.data(), fds.size(), timeout, nullptr);
    int ready = 0;
    for (std::size_t i = 0; n > 0 && i < fds.size(); ++i)
    {
        if (fds[i].revents == 0)
            continue;
        if (i < asked)
            ++ready;
        else if (serving.ready)
            serving.ready(fds[i].fd, fds[i].revents);
    }
    fds.resize(asked);
    return n < 0 ? -1 : ready;
}

timespec Timespec(std::chrono::microseconds wait)
{
    const auto seconds = std::chrono::floor<std::chrono::seconds>(wait);
    return {static_cast<time_t>(seconds.count()),
            static_cast<long>(std::chrono::nanoseconds(wait - seconds).count())};
}

bool ServerIsOurs(int fd, pid_t pid)
{
    ucred cred{};
    socklen_t len = sizeof cred;
    return ::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &len) == 0 && len == sizeof cred &&
           cred.uid == ::geteuid() && cred.pid == pid;
}

enum class Reach
{
    Connected,
    Busy, // the backlog is full: the owner is busy outside its loop
    Unreachable,
};

// One attempt to connect, without waiting.
Reach TryConnect(const std::string& dir, pid_t pid, UniqueFd* out)
{
    const std::string path = SocketPath(dir, pid);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    if (path.size() >= sizeof addr.sun_path)
        return Reach::Unreachable;
    std::memcpy(addr.sun_path, path.c_str(), path.size() + 1);
    UniqueFd fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
    if (!fd)
        return Reach::Unreachable;
    for (;;)
    {
        if (::connect(fd.Get(), reinterpret_cast<const sockaddr*>(&addr), sizeof addr) == 0)
            break;
        if (errno == EINTR)
            continue;
        if (errno == EAGAIN)
            return Reach::Busy;
        if (errno == ECONNREFUSED)
            RemoveStaleSocket(dir, pid);
        return Reach::Unreachable;
    }
    if (!ServerIsOurs(fd.Get(), pid))
        return Reach::Unreachable;
    *out = std::move(fd);
    return Reach::Connected;
}

// Waits for fd, answering the requests that reach our own endpoint meanwhile.
bool WaitFor(int fd, short events, const Deadline& deadline, const Serving& serving)
{
    for (;;)
    {
        std::vector<pollfd> fds{{fd, events, 0}};
        const int left = deadline.Remaining();
        const timespec timeout = Timespec(std::chrono::milliseconds(left));
        const int n = PollServing(fds, serving, left < 0 ? nullptr : &timeout);
        if (n < 0 && errno == EINTR)
            continue;
        if (n > 0)
            return true;
        if (n < 0 || deadline.Passed())
            return false;
    }
}

// Sends the whole request; a request is far smaller than a socket buffer.
bool SendRequest(int fd, std::span<const std::byte> request, const Deadline& deadline,
                 const Serving& serving)
{
    std::size_t sent = 0;
    while (sent < request.size())
    {
        const ssize_t n =
            ::send(fd, request.data() + sent, request.size() - sent, MSG_DONTWAIT | MSG_NOSIGNAL);
        if (n > 0)
            sent += static_cast<std::size_t>(n);
        else if (n < 0 && errno == EINTR)
            continue;
        else if (n < 0 && errno == EAGAIN && WaitFor(fd, POLLOUT, deadline, serving))
            continue;
        else
            return false;
    }
    return true;
}

// Takes what has arrived of a reply. Replied once all of it is there, Dropped when the
// owner closed first (it went away or refused the request); nullopt while more may come.
std::optional<Outcome> ReceiveReply(int fd, std::byte (&bytes)[wire::kReplySize], std::size_t* got)
{
    while (*got < wire::kReplySize)
    {
        const ssize_t n = ::recv(fd, bytes + *got, wire::kReplySize - *got, MSG_DONTWAIT);
        if (n > 0)
            *got += static_cast<std::size_t>(n);
        else if (n == 0)
            return Outcome::Dropped;
        else if (errno == EINTR)
            continue;
        else if (errno == EAGAIN)
            return std::nullopt;
        else
            return Outcome::Dropped;
    }
    return Outcome::Replied;
}

Outcome Exchange(int fd, std::span<const std::byte> request, wire::Kind kind,
                 const Deadline& deadline, const Serving& serving, wire::Reply* reply)
{
    // A server without room answers BUSY and closes, perhaps before all of the request is
    // sent: its reply is read all the same.
    if (!SendRequest(fd, request, deadline, serving) && deadline.Passed())
        return Outcome::TimedOut;
    std::byte bytes[wire::kReplySize];
    std::size_t got = 0;
    for (;;)
    {
        if (const auto outcome = ReceiveReply(fd, bytes, &got))
        {
            if (*outcome != Outcome::Replied)
                return *outcome;
            break;
        }
        if (!WaitFor(fd, POLLIN, deadline, serving))
            return deadline.Passed() ? Outcome::TimedOut : Outcome::Dropped;
    }
    const auto decoded = wire::DecodeReply(bytes, kind);
    if (!decoded)
        return Outcome::Dropped;
    *reply = *decoded;
    return Outcome::Replied;
}

// One request to process pid; the connection closes on return, which tells a server that
// has not read the request yet that nobody waits for its answer. An owner busy outside its
// loop, or out of room for us, is asked again until the deadline.
Outcome Ask(pid_t pid, const wire::Request& request, wire::Kind kind, int timeoutMs,
            const Serving& serving, wire::Reply* reply)
{
    const auto dir = Directory();
    if (!dir)
        return Outcome::NoDirectory;
    if (pid <= 0 || pid == ::getpid())
        return Outcome::Unreachable;
    const Deadline deadline(timeoutMs);
    const auto bytes = wire::Encode(request);
    RetryPause pause;
    for (;;)
    {
        UniqueFd fd;
        const Reach reach = TryConnect(*dir, pid, &fd);
        if (reach == Reach::Unreachable)
            return Outcome::Unreachable;
        if (reach == Reach::Connected)
        {
            const Outcome outcome = Exchange(fd.Get(), bytes, kind, deadline, serving, reply);
            if (outcome != Outcome::Replied || reply->status != wire::Status::Busy)
                return outcome;
        }
        if (deadline.Passed())
            return Outcome::NoRoom;
        const auto left = deadline.Remaining();
        std::this_thread::sleep_for(left < 0 ? pause.Next()
                                             : std::min<std::chrono::microseconds>(
                                                   pause.Next(), std::chrono::milliseconds(left)));
    }
}

Result ResultOf(Outcome outcome, const wire::Reply& reply)
{
    switch (outcome)
    {
    case Outcome::TimedOut:
    case Outcome::NoRoom:
        return Result::NotAnswering;
    case Outcome::Unreachable:
    case Outcome::Dropped:
        return Result::Unreachable;
    case Outcome::NoDirectory:
        return Result::NoDirectory;
    case Outcome::Replied:
        break;
    }
    switch (reply.status)
    {
    case wire::Status::Ok:
        return Result::Ok;
    case wire::Status::PointerMessage:
        return Result::PointerMessage;
    default:
        // The window is unknown there, or was destroyed before the message was served.
        return Result::NoWindow;
    }
}

// One process asked for a window; the questions to all of them run side by side.
struct FindQuery
{
    pid_t pid = 0;
    UniqueFd fd;
    std::byte reply[wire::kReplySize]{};
    std::size_t got = 0;
    bool done = false;
    bool answered = false;
    std::uint64_t found = 0;
};

// Connects and sends when the owner takes connections; otherwise it is tried again later.
void StartQuery(const std::string& dir, FindQuery& q, std::span<const std::byte> request,
                const Deadline& deadline, const Serving& serving)
{
    q.got = 0;
    const Reach reach = TryConnect(dir, q.pid, &q.fd);
    if (reach == Reach::Unreachable)
    {
        q.done = q.answered = true; // gone: it has no window
        return;
    }
    // Sent or not, the reply tells: a server without room answers BUSY and closes.
    if (reach == Reach::Connected)
        SendRequest(q.fd.Get(), request, deadline, serving);
}

void TakeReply(FindQuery& q)
{
    const auto outcome = ReceiveReply(q.fd.Get(), q.reply, &q.got);
    if (!outcome)
        return;
    // Closed unanswered (as when the owner is ending) counts as no room: asked again on the
    // next round, where an owner that has gone is seen as such.
    constexpr wire::Reply kNoRoom{wire::Kind::Find, wire::Status::Busy, 0};
    const wire::Reply reply = *outcome == Outcome::Replied
                                  ? wire::DecodeReply(q.reply, wire::Kind::Find).value_or(kNoRoom)
                                  : kNoRoom;
    q.fd.Reset();
    if (reply.status == wire::Status::Busy)
        return;
    q.done = true;
    q.answered = true;
    if (reply.value != 0 && HwndOwner(HwndFromValue(reply.value)) == q.pid)
        q.found = reply.value;
}

// The processes to ask: every endpoint in dir but our own, in pid order, or `only`.
std::vector<FindQuery> Askees(const std::string& dir, std::optional<pid_t> only)
{
    std::vector<FindQuery> queries;
    if (only)
    {
        if (*only > 0 && *only != ::getpid())
            queries.emplace_back().pid = *only;
        return queries;
    }
    if (const std::unique_ptr<DIR, int (*)(DIR*)> d(::opendir(dir.c_str()), ::closedir); d)
    {
        while (const dirent* e = ::readdir(d.get()))
            if (const auto pid = PidFromSocketName(e->d_name); pid && *pid != ::getpid())
                queries.emplace_back().pid = *pid;
    }
    std::sort(queries.begin(), queries.end(),
              [](const FindQuery& a, const FindQuery& b) { return a.pid < b.pid; });
    return queries;
}

} // namespace

Answer Send(std::uint64_t hwnd, std::uint32_t msg, std::uint64_t wParam, std::int64_t lParam,
            int timeoutMs, const Serving& serving)
{
    if (!CanCrossProcess(msg, static_cast<LPARAM>(lParam)))
        return {Result::PointerMessage, 0};
    const wire::MessageRequest m{wire::Kind::Send, hwnd, msg, wParam, lParam};
    wire::Reply reply{};
    const Outcome outcome =
        Ask(HwndOwner(HwndFromValue(hwnd)), m, wire::Kind::Send, timeoutMs, serving, &reply);
    const Result result = ResultOf(outcome, reply);
    return {result, result == Result::Ok ? reply.value : 0};
}

Result Post(std::uint64_t hwnd, std::uint32_t msg, std::uint64_t wParam, std::int64_t lParam,
            const Serving& serving)
{
    if (!CanCrossProcess(msg, static_cast<LPARAM>(lParam)))
        return Result::PointerMessage;
    const wire::MessageRequest m{wire::Kind::Post, hwnd, msg, wParam, lParam};
    wire::Reply reply{};
    const Outcome outcome = Ask(HwndOwner(HwndFromValue(hwnd)), m, wire::Kind::Post,
                                kPostVerdictWaitMs, serving, &reply);
    if (outcome == Outcome::TimedOut)
        return Result::Ok; // queued in the target's socket
    return ResultOf(outcome, reply);
}

Result IsWindow(std::uint64_t hwnd, int timeoutMs, const Serving& serving)
{
    wire::Reply reply{};
    const Outcome outcome = Ask(HwndOwner(HwndFromValue(hwnd)), wire::IsWindowRequest{hwnd},
                                wire::Kind::IsWindow, timeoutMs, serving, &reply);
    const Result result = ResultOf(outcome, reply);
    return result == Result::Ok && reply.value != 1 ? Result::NoWindow : result;
}

Answer Find(const std::optional<std::u16string>& className,
            const std::optional<std::u16string>& windowName, std::optional<pid_t> only,
            int timeoutMs, const Serving& serving)
{
    // Strings too long for a request match nothing we can ask.
    const std::size_t units =
        (className ? className->size() : 0) + (windowName ? windowName->size() : 0);
    if (units > wire::kMaxFindUnits || (className && className->size() > 0xFFFF) ||
        (windowName && windowName->size() > 0xFFFF))
        return {Result::NoWindow, 0};
    const auto dir = Directory();
    if (!dir)
        return {Result::NoDirectory, 0};
    std::vector<FindQuery> queries = Askees(*dir, only);
    const auto request = wire::Encode(wire::Request(wire::FindRequest{className, windowName}));
    const Deadline deadline(timeoutMs);
    RetryPause pause;
    for (;;)
    {
        bool waitingForRoom = false;
        std::vector<pollfd> fds;
        for (FindQuery& q : queries)
        {
            if (!q.done && !q.fd)
                StartQuery(*dir, q, request, deadline, serving);
            if (q.found)
                return {Result::Ok, q.found}; // the lowest pid that has answered with a window
            if (!q.done && !q.fd)
                waitingForRoom = true;
            if (q.fd)
                fds.push_back({q.fd.Get(), POLLIN, 0});
        }
        if (std::all_of(queries.begin(), queries.end(),
                        [](const FindQuery& q) { return q.done; }) ||
            deadline.Passed())
            break;
        const int leftMs = deadline.Remaining();
        const std::chrono::microseconds left =
            std::chrono::milliseconds(leftMs < 0 ? 1 << 30 : leftMs);
        const timespec timeout = Timespec(waitingForRoom ? std::min(pause.Next(), left) : left);
        if (PollServing(fds, serving, &timeout) < 0 && errno != EINTR)
            break;
        for (const pollfd& p : fds)
            if (p.revents != 0)
                for (FindQuery& q : queries)
                    if (q.fd.Get() == p.fd)
                        TakeReply(q);
    }
    for (const FindQuery& q : queries)
        if (q.found)
            return {Result::Ok, q.found};
    // Nobody has it, as far as those who answered know; the others are not answering.
    if (!std::all_of(queries.begin(), queries.end(), [](const FindQuery& q) { return q.answered; }))
        return {Result::NotAnswering, 0};
    return {Result::NoWindow, 0};
}

std::optional<std::string> DirectoryProblem()
{
    std::string error;
    if (CheckedEndpointDirectory(&error))
        return std::nullopt;
    return error;
}

} // namespace posix::host::client
