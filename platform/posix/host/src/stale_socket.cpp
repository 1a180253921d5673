// Clearing the sockets that processes killed before they could remove them leave behind.
#include "endpoint_dir.h"

#include "unique_fd.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <dirent.h>
#include <memory>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace posix::host
{
namespace
{

// Whether anything takes connections at path; only a refusal counts as nothing (a process
// of another pid namespace that shares the directory may still listen there).
bool Listened(const std::string& path)
{
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    if (path.size() >= sizeof addr.sun_path)
        return true;
    std::memcpy(addr.sun_path, path.c_str(), path.size() + 1);
    const UniqueFd fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
    if (!fd)
        return true;
    int result = 0;
    do
        result = ::connect(fd.Get(), reinterpret_cast<const sockaddr*>(&addr), sizeof addr);
    while (result != 0 && errno == EINTR);
    return result == 0 || errno != ECONNREFUSED;
}

bool SameFile(const struct stat& a, const struct stat& b)
{
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

} // namespace

bool RemoveStaleSocket(const std::string& dir, pid_t pid)
{
    if (pid <= 0 || pid == ::getpid())
        return false;
    // A pid in use may be the owner's, or another process's by now: either way it stays.
    if (::kill(pid, 0) == 0 || errno != ESRCH)
        return false;
    const std::string path = SocketPath(dir, pid);
    struct stat found
    {
    };
    if (::lstat(path.c_str(), &found) != 0 || !S_ISSOCK(found.st_mode) ||
        found.st_uid != ::geteuid() || Listened(path))
        return false;
    // Moved aside before it goes: a process that has just been given the pid may bind the path
    // meanwhile, and only the socket found stale may be removed.
    const std::string aside =
        dir + "/." + std::to_string(pid) + ".stale-" + std::to_string(::getpid());
    if (::rename(path.c_str(), aside.c_str()) != 0)
        return false;
    struct stat moved
    {
    };
    if (::lstat(aside.c_str(), &moved) == 0 && SameFile(moved, found))
        return ::unlink(aside.c_str()) == 0;
    ::rename(aside.c_str(), path.c_str());
    return false;
}

void RemoveStaleSockets(const std::string& dir)
{
    const std::unique_ptr<DIR, int (*)(DIR*)> d(::opendir(dir.c_str()), ::closedir);
    if (!d)
        return;
    while (const dirent* e = ::readdir(d.get()))
        if (const auto pid = PidFromSocketName(e->d_name))
            RemoveStaleSocket(dir, *pid);
}

} // namespace posix::host
