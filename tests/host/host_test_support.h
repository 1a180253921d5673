// What the cross-process tests share: a private endpoint directory per test and forked
// processes that are always reaped.
#pragma once

#include <windows.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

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

} // namespace hosttest
