// The host endpoint: Win32's cross-process window messages on POSIX. Every process that
// creates windows listens on a Unix-domain socket in a per-user directory (mode 0700);
// peers of another user are refused. user32 calls the client side for handles whose owner
// is another process, and the server side delivers what arrives through posix::user.
#pragma once

#include "windef.h"

#include <optional>
#include <string>

namespace posix::host
{

// Starts listening (idempotent and cheap). Called when the process creates a window; a forked
// child forgets its parent's endpoint and listens anew on its next call.
// Returns false, with a message on stderr, when the endpoint cannot be set up.
bool EnsureListening();

// The directory holding the endpoints of this user's processes.
std::string EndpointDirectory();

// Sends msg to a window of another process and waits for its window procedure's result.
// timeoutMs < 0 waits without limit. std::nullopt when the owner cannot be reached, the
// window is unknown there (the owner answers 0 then, which is reported as 0, not nullopt),
// or the wait timed out. Last error on failure: ERROR_TIMEOUT, ERROR_INVALID_WINDOW_HANDLE, or
// ERROR_MESSAGE_SYNC_ONLY for a message whose parameters are pointers (never sent across).
std::optional<LRESULT> SendRemote(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam, int timeoutMs);

// Queues msg for a window of another process. False, with ERROR_INVALID_WINDOW_HANDLE, when
// the owner cannot be reached or does not know the window; with ERROR_MESSAGE_SYNC_ONLY for a
// message that carries pointers. An owner busy outside its message loop for over a second
// counts as reached: the message waits in its socket.
bool PostRemote(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);

// Asks every other live process of this user for a window (FindWindowW semantics), in pid
// order, a few seconds at most per process. Integer atoms as names find nothing here.
HWND FindRemote(LPCWSTR className, LPCWSTR windowName);

// True when the owner process answers that hwnd is one of its live windows. False with
// ERROR_TIMEOUT when the owner is alive but did not answer in time.
bool IsRemoteWindow(HWND hwnd);

} // namespace posix::host
