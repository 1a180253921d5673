// Test interface of the host endpoint: the raw wire format, so tests can speak to an
// endpoint as a misbehaving peer would. The program never calls it.
#pragma once

#include "windef.h"

#include <cstddef>
#include <string>
#include <sys/types.h>
#include <vector>

namespace posixtest
{

// Bytes of a well-formed request.
std::vector<std::byte> HostSendRequest(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
std::vector<std::byte> HostIsWindowRequest(HWND hwnd);

// Bytes of the reply to an ISWINDOW request, for a test that stands in for a server.
std::vector<std::byte> HostIsWindowReply(bool isWindow);

// The size of every reply; the value a SEND's reply carries (false when the bytes are not a
// successful reply to a SEND).
inline constexpr std::size_t kHostReplySize = 24;
bool HostSendReplyValue(const std::vector<std::byte>& reply, LRESULT* value);

// The endpoint's work per pass of the message loop: connections accepted, requests answered
// on one connection.
int HostAcceptsPerPass();
int HostRequestsPerPass();

// The socket path of process pid in the endpoint directory ("" when the directory is
// refused).
std::string HostSocketPath(pid_t pid);

// Puts the shared temporary directory that the endpoint directory may live in elsewhere than
// /tmp ("" restores /tmp), so a test can squat it without touching the real one.
void HostSetSharedTempRoot(const std::string& root);

// Closes this process's endpoint and removes its socket, so that a test which listened
// leaves nothing behind; posix::host::EnsureListening starts it again.
void HostStopListening();

} // namespace posixtest
