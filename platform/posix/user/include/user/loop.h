// The one wait of the message loop. Everything that can wake the thread (the display
// connection, the host endpoint's sockets) registers its descriptor here; GetMessageW and
// PeekMessageW poll them together with the timer deadline. Callbacks run only inside those
// calls, on the one thread, never during Sleep.
#pragma once

#include <functional>

namespace posix::loop
{

// Called with poll()'s revents for fd. The callback may Watch or Unwatch any descriptor,
// its own included.
using ReadyCallback = std::function<void(short revents)>;

// Adds or replaces the watch of fd (events as for poll(), usually POLLIN).
void Watch(int fd, short events, ReadyCallback callback);
void Unwatch(int fd);

// Polls every watched descriptor for at most timeoutMs (-1: no limit, 0: just look) and runs
// the callbacks of those that are ready. Returns true when at least one callback ran.
bool WaitAndDispatch(int timeoutMs);

} // namespace posix::loop
