// The message loop's own use of the one wait: the watched descriptors plus the display's.
#pragma once

namespace posix::loop
{

// As WaitAndDispatch, also waking for extraFd (-1: none). Returns true when a callback ran
// or extraFd is readable.
bool WaitWith(int timeoutMs, int extraFd);

} // namespace posix::loop
