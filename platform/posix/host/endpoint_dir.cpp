// The per-user endpoint directory: $XDG_RUNTIME_DIR/splashwnd when that runtime directory is
// private to us, else /tmp/splashwnd-<uid>. We create it 0700 and never change the mode or
// owner of a directory we did not create; one that fails the checks is refused.
#include "endpoint_dir.h"

#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace posix::host
{
namespace
{

// Chooses the endpoint directory, creates it if missing, checks it, and converts between pids and
// socket file names. CheckedEndpointDirectory repeats the choice and the checks on each call and
// keeps nothing in between. SocketPath and PidFromSocketName must stay inverse to each other,
// since peers are found by name alone: pid 42 gives 42.sock and back.
constexpr char kTestOverride[] = "SPLASHWND_ENDPOINT_DIR";
constexpr char kSocketSuffix[] = ".sock";

bool IsPrivateRuntimeDir(const char* path)
{
    struct stat st
    {
    };
    // lstat does not follow a symbolic link, so a link fails S_ISDIR. Any access for group or
    // others fails the mask: 0750 leaves 050, while 0700 leaves 0.
    return path[0] == '/' && ::lstat(path, &st) == 0 && S_ISDIR(st.st_mode) &&
           st.st_uid == ::geteuid() && (st.st_mode & 077) == 0;
}

std::string BaseDirectory()
{
    // The override wins over both other places, and an empty value counts as unset. The chosen
    // path still has to pass EnsurePrivateDirectory.
    if (const char* dir = std::getenv(kTestOverride); dir && *dir)
        return dir;
    if (const char* runtime = std::getenv("XDG_RUNTIME_DIR");
        runtime && IsPrivateRuntimeDir(runtime))
        return std::string(runtime) + "/splashwnd";
    return "/tmp/splashwnd-" + std::to_string(::geteuid());
}

// Returns false so that a check can report and fail in one statement; a null error drops the text.
bool Fail(std::string* error, std::string text)
{
    if (error)
        *error = std::move(text);
    return false;
}

bool EnsurePrivateDirectory(const std::string& dir, std::string* error)
{
    if (dir.empty() || dir[0] != '/')
        return Fail(error, "endpoint directory '" + dir + "' is not an absolute path");
    // mkdir tests and creates in one step. If another process made the directory first, EEXIST
    // leads on to the same checks instead of failing.
    if (::mkdir(dir.c_str(), 0700) == 0)
    {
        // Ours, just made: undo whatever the umask took away.
        if (::chmod(dir.c_str(), 0700) != 0)
            return Fail(error, "cannot set the mode of '" + dir + "': " + std::strerror(errno));
    }
    else if (errno != EEXIST)
    {
        return Fail(error, "cannot create '" + dir + "': " + std::strerror(errno));
    }
    struct stat st
    {
    };
    if (::lstat(dir.c_str(), &st) != 0)
        return Fail(error, "cannot inspect '" + dir + "': " + std::strerror(errno));
    if (!S_ISDIR(st.st_mode))
        return Fail(error, "'" + dir + "' is not a directory (a symbolic link or other file)");
    if (st.st_uid != ::geteuid())
        return Fail(error, "'" + dir + "' belongs to another user");
    // The mask includes the setuid, setgid and sticky bits, so 01700 is refused as well as 0755.
    if ((st.st_mode & 07777) != 0700)
        return Fail(error, "'" + dir + "' must have mode 0700");
    return true;
}

} // namespace

std::optional<std::string> CheckedEndpointDirectory(std::string* error)
{
    std::string dir = BaseDirectory();
    if (!EnsurePrivateDirectory(dir, error))
        return std::nullopt;
    return dir;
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
    // Only names SocketPath could have written pass: 12a.sock stops the parse before end, and
    // 042.sock is refused so that it cannot stand for pid 42 a second time.
    if (ec != std::errc{} || ptr != end || pid <= 0 || name[0] == '0')
        return std::nullopt;
    return pid;
}

} // namespace posix::host
