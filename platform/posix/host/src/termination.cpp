#include "termination.h"

#include <csignal>
#include <cstring>
#include <sys/un.h>
#include <unistd.h>

namespace posix::host
{
namespace
{

constexpr int kTerminationSignals[] = {SIGTERM, SIGINT, SIGHUP};

// Read by the handler: the owner's pid is cleared first and set last around a change.
volatile sig_atomic_t s_ownerPid = 0;
char s_path[sizeof(sockaddr_un{}.sun_path)] = {};
bool s_installed = false;

void OnTermination(int signal)
{
    // unlink and raise are async-signal-safe; a forked child never removes its parent's socket.
    if (s_ownerPid == ::getpid() && s_path[0] != '\0')
        ::unlink(s_path);
    ::raise(signal); // the disposition is the default again (SA_RESETHAND)
}

void InstallHandlers()
{
    for (const int signal : kTerminationSignals)
    {
        struct sigaction old
        {
        };
        if (::sigaction(signal, nullptr, &old) != 0 || old.sa_handler != SIG_DFL ||
            (old.sa_flags & SA_SIGINFO) != 0)
            continue;
        struct sigaction action
        {
        };
        action.sa_handler = OnTermination;
        sigemptyset(&action.sa_mask);
        action.sa_flags = SA_RESETHAND | SA_NODEFER;
        ::sigaction(signal, &action, nullptr);
    }
}

} // namespace

void RemoveSocketOnTermination(const std::string& path)
{
    s_ownerPid = 0;
    if (path.size() >= sizeof s_path)
        return;
    std::memcpy(s_path, path.c_str(), path.size() + 1);
    s_ownerPid = ::getpid();
    if (!s_installed)
    {
        InstallHandlers();
        s_installed = true;
    }
}

void ForgetSocketOnTermination()
{
    s_ownerPid = 0;
    s_path[0] = '\0';
}

} // namespace posix::host
