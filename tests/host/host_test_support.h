// What the cross-process tests share: a private endpoint directory per test and forked
// processes that are always reaped.
#pragma once

#include "host/host.h"
#include "test_host.h"

#include <windows.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>
#include <poll.h>
#include <string>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace hosttest
{

// An empty endpoint directory of this test's own, so no other process of the user answers.
class EndpointDir
{
public:
    EndpointDir()
    {
        char templ[] = "/tmp/splashwnd-hosttest-XXXXXX";
        if (::mkdtemp(templ))
            m_path = templ;
        ::setenv("SPLASHWND_ENDPOINT_DIR", m_path.c_str(), 1);
        ::setenv("SPLASHWND_DISPLAY", "headless", 1);
    }
    ~EndpointDir()
    {
        ::unsetenv("SPLASHWND_ENDPOINT_DIR");
        std::error_code ec;
        std::filesystem::remove_all(m_path, ec);
    }
    EndpointDir(const EndpointDir&) = delete;
    EndpointDir& operator=(const EndpointDir&) = delete;
    const std::string& Path() const { return m_path; }

private:
    std::string m_path;
};

// A forked child running body (which must end with _exit); killed and reaped if still there.
class ChildProcess
{
public:
    template <typename Body> explicit ChildProcess(Body body)
    {
        m_pid = ::fork();
        if (m_pid == 0)
        {
            body();
            ::_exit(0);
        }
    }
    ~ChildProcess()
    {
        if (m_pid > 0 && !m_status)
        {
            ::kill(m_pid, SIGKILL);
            ::waitpid(m_pid, nullptr, 0);
        }
    }
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    pid_t Pid() const { return m_pid; }

    // The exit code once it has ended within timeoutMs; while waiting, idle() runs.
    template <typename Idle> std::optional<int> Wait(int timeoutMs, Idle idle)
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        while (!m_status && std::chrono::steady_clock::now() < end)
        {
            int status = 0;
            if (::waitpid(m_pid, &status, WNOHANG) == m_pid)
                m_status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            else
                idle();
        }
        return m_status;
    }
    std::optional<int> Wait(int timeoutMs)
    {
        return Wait(timeoutMs, [] { std::this_thread::sleep_for(std::chrono::milliseconds(5)); });
    }

private:
    pid_t m_pid = -1;
    std::optional<int> m_status;
};

// A popup window of class className (registered here with proc) whose process listens for
// other processes; null when either fails.
inline HWND CreateListeningWindow(WNDPROC proc, LPCWSTR className, LPCWSTR title)
{
    WNDCLASSW wc{};
    wc.lpfnWndProc = proc;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = className;
    RegisterClassW(&wc); // may exist already in a forked copy of the test process
    const HWND hwnd = CreateWindowExW(0, className, title, WS_POPUP, 0, 0, 8, 8, nullptr, nullptr,
                                      wc.hInstance, nullptr);
    return hwnd && posix::host::EnsureListening() ? hwnd : nullptr;
}

// Polls FindWindowW until the window exists or timeoutMs has passed.
inline HWND WaitForWindow(LPCWSTR className, int timeoutMs)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;)
    {
        if (const HWND hwnd = FindWindowW(className, nullptr))
            return hwnd;
        if (std::chrono::steady_clock::now() >= end)
            return nullptr;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

// A connection to the endpoint of process pid, for speaking the wire format as any peer might.
class RawConnection
{
public:
    // nonBlocking: the connect does not wait for room in a full accept queue.
    explicit RawConnection(pid_t pid, bool nonBlocking = false)
        : m_fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | (nonBlocking ? SOCK_NONBLOCK : 0), 0))
    {
        sockaddr_un addr{};
        addr.sun_family = AF_UNIX;
        const std::string path = posixtest::HostSocketPath(pid);
        std::strncpy(addr.sun_path, path.c_str(), sizeof addr.sun_path - 1);
        m_connected = ::connect(m_fd, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) == 0;
    }
    ~RawConnection() { Close(); }
    RawConnection(const RawConnection&) = delete;
    RawConnection& operator=(const RawConnection&) = delete;

    bool Connected() const { return m_connected; }
    int Fd() const { return m_fd; }
    bool Write(const std::vector<std::byte>& bytes)
    {
        return ::send(m_fd, bytes.data(), bytes.size(), MSG_NOSIGNAL) ==
               static_cast<ssize_t>(bytes.size());
    }
    void Close()
    {
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = -1;
    }
    // What arrives within timeoutMs: the bytes until the server closes, or nullopt when it
    // keeps the connection open that long.
    std::optional<std::vector<std::byte>> ReadUntilClosed(int timeoutMs)
    {
        std::vector<std::byte> got;
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        for (;;)
        {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                end - std::chrono::steady_clock::now());
            pollfd p{m_fd, POLLIN, 0};
            if (left.count() <= 0 || ::poll(&p, 1, static_cast<int>(left.count())) <= 0)
                return std::nullopt;
            std::byte chunk[256];
            const ssize_t n = ::recv(m_fd, chunk, sizeof chunk, 0);
            if (n <= 0)
                return got;
            got.insert(got.end(), chunk, chunk + n);
        }
    }

private:
    int m_fd;
    bool m_connected = false;
};

} // namespace hosttest
