// While this thread waits for another process's answer it still answers what reaches it, as a
// Win32 thread blocked in SendMessage handles the messages sent to it; two processes sending
// to each other thus do not deadlock.
#pragma once

#include <vector>

namespace posix::host
{

// The endpoint's descriptors that may be served now (none when not listening).
std::vector<int> ServingDescriptors();

// Serves one of them after poll() reported revents for it.
void ServeReady(int fd, short revents);

} // namespace posix::host
