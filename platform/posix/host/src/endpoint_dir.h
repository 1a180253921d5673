// Where endpoints live: one private directory per user, checked before every use.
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

} // namespace posix::host
