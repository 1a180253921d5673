// The work of one pass of the endpoint through the message loop. What is left waits for the
// next pass, so that no crowd of clients starves the thread's timers, input and posted
// messages.
#pragma once

namespace posix::host
{

inline constexpr int kMaxAcceptsPerPass = 8;  // connections taken from the listener
inline constexpr int kMaxRequestsPerPass = 8; // requests answered on one connection

} // namespace posix::host
