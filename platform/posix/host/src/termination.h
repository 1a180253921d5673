// SIGTERM, SIGINT and SIGHUP end the process as their default action does, after removing the
// endpoint's socket, so no stale socket stays behind. A signal that was ignored when the
// endpoint started stays ignored, and a handler someone else installed is left in place.
#pragma once

#include <string>

namespace posix::host
{

void RemoveSocketOnTermination(const std::string& path);
void ForgetSocketOnTermination();

} // namespace posix::host
