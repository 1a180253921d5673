// Closes this process's endpoint and removes its socket; the next EnsureListening starts
// anew. Only the test interface calls it.
#pragma once

namespace posix::host
{

void StopListening();

} // namespace posix::host
