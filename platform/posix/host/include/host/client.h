// The calling side of the host endpoint, on the wire format and a socket alone: what a host
// product links (no window system, no Win32 layer) and what user32's cross-process calls are
// built on. Window handles travel as their 64-bit values; one connection per request.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <sys/types.h>
#include <vector>

namespace posix::host::client
{

// What a caller does while it waits for an answer. A process that listens itself answers the
// requests that reach it meanwhile, so that two processes asking each other do not deadlock;
// a plain host leaves both empty.
struct Serving
{
    std::vector<int> (*descriptors)() = nullptr;
    void (*ready)(int fd, short revents) = nullptr;
};

enum class Result
{
    Ok,
    NoWindow,       // the owner answered: no such live window there (a find: none matched)
    PointerMessage, // the message carries pointers and never crosses processes
    NotAnswering,   // the owner is there but gave no answer in time: busy, stopped or full
    Unreachable,    // no endpoint of ours for that process, or it ended during the request
    NoDirectory,    // the endpoint directory cannot be used (said once on stderr)
};

struct Answer
{
    Result result;
    std::uint64_t value; // the window procedure's result (Send), the handle found (Find)
};

// Sends msg to window hwnd of another process and waits up to timeoutMs (< 0: no limit) for
// its window procedure's result.
Answer Send(std::uint64_t hwnd, std::uint32_t msg, std::uint64_t wParam, std::int64_t lParam,
            int timeoutMs, const Serving& serving = {});

// Queues msg for hwnd. Ok also when the owner, busy outside its loop, has not given its
// verdict within a second: the message waits in its socket. NotAnswering: it had no room.
Result Post(std::uint64_t hwnd, std::uint32_t msg, std::uint64_t wParam, std::int64_t lParam,
            const Serving& serving = {});

// Ok when the owner answers within timeoutMs that hwnd is one of its live windows.
Result IsWindow(std::uint64_t hwnd, int timeoutMs, const Serving& serving = {});

// The first window (FindWindowW's rules) of the lowest pid that has one, asking every other
// process of this user, or only process `only`, side by side within timeoutMs. NoWindow when
// every process asked answered that it has none, NotAnswering when one of them did not answer.
Answer Find(const std::optional<std::u16string>& className,
            const std::optional<std::u16string>& windowName, std::optional<pid_t> only,
            int timeoutMs, const Serving& serving = {});

// Why the endpoint directory cannot be used, or nullopt when it can (created if missing).
std::optional<std::string> DirectoryProblem();

} // namespace posix::host::client
