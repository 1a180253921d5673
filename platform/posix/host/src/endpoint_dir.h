// Where endpoints live: one private directory per user, checked before every use, holding a
// socket per listening process.
#pragma once

#include <optional>
#include <string>
#include <sys/types.h>

namespace posix::host
{

// The checked endpoint directory, created (mode 0700) when missing: the first of the places
// tried that is a real directory of ours that no one else can enter. nullopt, with the
// reasons in *error, when none is. Environment SPLASHWND_ENDPOINT_DIR replaces the places
// tried; it exists for tests only.
std::optional<std::string> CheckedEndpointDirectory(std::string* error);

// Where the shared temporary directory is ("/tmp"; "" restores that), so that a test can
// squat it without touching the real one.
void SetSharedTempRoot(const std::string& root);

// The socket path of process pid inside dir.
std::string SocketPath(const std::string& dir, pid_t pid);

// The pid a directory entry's name stands for ("<pid>.sock"), or nullopt.
std::optional<pid_t> PidFromSocketName(const std::string& name);

// Removes dir's socket of process pid when its owner is provably gone: no process has that
// pid, the entry is a socket of our user, and nothing listens on it. Anything else is left
// as it is (a process killed before it could remove its socket leaves one behind; the program
// and the clients clear them through here). True when the socket was removed.
bool RemoveStaleSocket(const std::string& dir, pid_t pid);

// RemoveStaleSocket for every other process's socket in dir.
void RemoveStaleSockets(const std::string& dir);

} // namespace posix::host
