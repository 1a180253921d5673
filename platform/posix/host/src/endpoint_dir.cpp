// The per-user endpoint directory, the first of these that passes the checks:
// $XDG_RUNTIME_DIR/splashwnd when that runtime directory is private to us, /tmp/splashwnd-<uid>,
// and $HOME/.splashwnd when our home is ours alone (anyone may create the /tmp one first;
// only we can create the one in our home). We create it 0700 and never change the mode or
// owner of a directory we did not create; one that fails the checks is refused.
#include "endpoint_dir.h"

#include "common/diagnostic.h"

#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace posix::host
{
namespace
{

constexpr char kTestOverride[] = "SPLASHWND_ENDPOINT_DIR";
constexpr char kSocketSuffix[] = ".sock";

std::string s_sharedTempRoot = "/tmp";

// A directory of ours that no one else may write to (write alone lets others swap entries).
bool IsOurDirectory(const char* path, mode_t forbidden)
{
    struct stat st
    {
    };
    return path != nullptr && path[0] == '/' && ::lstat(path, &st) == 0 && S_ISDIR(st.st_mode) &&
           st.st_uid == ::geteuid() && (st.st_mode & forbidden) == 0;
}

// The directories to try, in order.
std::vector<std::string> Candidates()
{
    if (const char* dir = std::getenv(kTestOverride); dir && *dir)
        return {dir};
    std::vector<std::string> dirs;
    if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); IsOurDirectory(runtime, 077))
        dirs.push_back(std::string(runtime) + "/splashwnd");
    dirs.push_back(s_sharedTempRoot + "/splashwnd-" + std::to_string(::geteuid()));
    if (const char* home = std::getenv("HOME"); IsOurDirectory(home, 022))
        dirs.push_back(std::string(home) + "/.splashwnd");
    return dirs;
}

bool Fail(std::string* error, std::string text)
{
    if (error)
        *error = std::move(text);
    return false;
}

bool EnsurePrivateDirectory(const std::string& dir, std::string* error)
{
    if (dir.empty() || dir[0] != '/')
        return Fail(error, "endpoint directory " + Quoted(dir) + " is not an absolute path");
    if (::mkdir(dir.c_str(), 0700) == 0)
    {
        // Ours, just made: undo whatever the umask took away.
        if (::chmod(dir.c_str(), 0700) != 0)
            return Fail(error,
                        "cannot set the mode of " + Quoted(dir) + ": " + std::strerror(errno));
    }
    else if (errno != EEXIST)
    {
        return Fail(error, "cannot create " + Quoted(dir) + ": " + std::strerror(errno));
    }
    struct stat st
    {
    };
    if (::lstat(dir.c_str(), &st) != 0)
        return Fail(error, "cannot inspect " + Quoted(dir) + ": " + std::strerror(errno));
    if (!S_ISDIR(st.st_mode))
        return Fail(error, Quoted(dir) + " is not a directory (a symbolic link or other file)");
    if (st.st_uid != ::geteuid())
        return Fail(error, Quoted(dir) + " belongs to another user");
    if ((st.st_mode & 07777) != 0700)
        return Fail(error, Quoted(dir) + " must have mode 0700");
    return true;
}

} // namespace

std::optional<std::string> CheckedEndpointDirectory(std::string* error)
{
    std::string reasons;
    for (const std::string& dir : Candidates())
    {
        std::string reason;
        if (EnsurePrivateDirectory(dir, &reason))
            return dir;
        reasons += (reasons.empty() ? "" : "; ") + reason;
    }
    if (error)
        *error = reasons;
    return std::nullopt;
}

void SetSharedTempRoot(const std::string& root)
{
    s_sharedTempRoot = root.empty() ? "/tmp" : root;
}

std::string SocketPath(const std::string& dir, pid_t pid)
{
    return dir + "/" + std::to_string(pid) + kSocketSuffix;
}

std::optional<pid_t> PidFromSocketName(const std::string& name)
{
    const std::size_t suffix = sizeof kSocketSuffix - 1;
    if (name.size() <= suffix || name.compare(name.size() - suffix, suffix, kSocketSuffix) != 0)
        return std::nullopt;
    pid_t pid = 0;
    const char* end = name.data() + name.size() - suffix;
    const auto [ptr, ec] = std::from_chars(name.data(), end, pid);
    if (ec != std::errc{} || ptr != end || pid <= 0 || name[0] == '0')
        return std::nullopt;
    return pid;
}

} // namespace posix::host
