// The one poll() of the thread: watched descriptors, the display, and the caller's timeout.
#include "user/loop.h"
#include "loop_wait.h"

#include <cerrno>
#include <map>
#include <poll.h>
#include <vector>

namespace posix::loop
{

namespace
{

struct WatchEntry
{
    short events = 0;
    ReadyCallback callback;
};

std::map<int, WatchEntry>& Watches()
{
    static std::map<int, WatchEntry> watches;
    return watches;
}

} // namespace

void Watch(int fd, short events, ReadyCallback callback)
{
    Watches()[fd] = WatchEntry{events, std::move(callback)};
}

void Unwatch(int fd)
{
    Watches().erase(fd);
}

bool WaitWith(int timeoutMs, int extraFd)
{
    std::vector<pollfd> fds;
    for (const auto& [fd, watch] : Watches())
        fds.push_back(pollfd{fd, watch.events, 0});
    if (extraFd >= 0)
        fds.push_back(pollfd{extraFd, POLLIN, 0});
    int n = ::poll(fds.data(), fds.size(), timeoutMs);
    if (n <= 0)
        return false; // timeout, or a signal: the caller looks again
    bool any = false;
    for (const pollfd& p : fds)
    {
        if (p.revents == 0)
            continue;
        if (p.fd == extraFd)
        {
            any = true;
            continue;
        }
        // An earlier callback may have removed or replaced this watch.
        auto it = Watches().find(p.fd);
        if (it == Watches().end())
            continue;
        ReadyCallback callback = it->second.callback;
        callback(p.revents);
        any = true;
    }
    return any;
}

bool WaitAndDispatch(int timeoutMs)
{
    return WaitWith(timeoutMs, -1);
}

} // namespace posix::loop
