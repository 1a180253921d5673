/*
 * Encodes the screen as a BMP in one vector, then writes it out in a single pass. Put16 and Put32
 * build the headers, and PixelColor supplies each pixel's colour. The target path is examined and
 * the temporary file made only after encoding, so running out of memory there leaves nothing on
 * disk. Fd owns the descriptor until WriteScreenshot closes it by hand to see the result.
 */
#include "screenshot.h"

#include "display/display.h"
#include "display/system_palette.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace posix::display
{

namespace
{

constexpr std::size_t kFileHeaderSize = 14;
constexpr std::size_t kInfoHeaderSize = 40;

// Low byte first whatever the host's byte order, as BMP requires: 0x1234 is stored as 34 12.
void Put16(std::vector<std::uint8_t>& out, std::uint32_t v)
{
    out.push_back(static_cast<std::uint8_t>(v));
    out.push_back(static_cast<std::uint8_t>(v >> 8));
}

void Put32(std::vector<std::uint8_t>& out, std::uint32_t v)
{
    Put16(out, v & 0xFFFF);
    Put16(out, v >> 16);
}

class Fd
{
public:
    explicit Fd(int fd) : fd_(fd) {}
    ~Fd()
    {
        if (fd_ >= 0)
            ::close(fd_);
    }
    // A copy would close the same descriptor twice.
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    int get() const { return fd_; }
    // Leaves -1 behind, so the destructor does not close the descriptor again.
    int release() { return std::exchange(fd_, -1); }

private:
    int fd_;
};

bool WriteAll(int fd, const std::vector<std::uint8_t>& data)
{
    std::size_t done = 0;
    while (done < data.size())
    {
        ssize_t n = ::write(fd, data.data() + done, data.size() - done);
        // The signal came before any byte was written, so the same range is tried again.
        if (n < 0 && errno == EINTR)
            continue;
        // Zero counts as failure too, or the loop might never advance.
        if (n <= 0)
            return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

} // namespace

bool WriteScreenshot(const Framebuffer& screen, const std::string& path)
{
    // Rows are padded to a multiple of four bytes: width 5 needs 15 and takes 16.
    const std::uint32_t rowBytes = (static_cast<std::uint32_t>(screen.width) * 3 + 3) & ~3u;
    const std::uint32_t imageSize = rowBytes * static_cast<std::uint32_t>(screen.height);
    std::vector<std::uint8_t> out;
    out.reserve(kFileHeaderSize + kInfoHeaderSize + imageSize);
    out.push_back('B');
    out.push_back('M');
    Put32(out, static_cast<std::uint32_t>(kFileHeaderSize + kInfoHeaderSize + imageSize));
    Put32(out, 0);
    Put32(out, kFileHeaderSize + kInfoHeaderSize);
    Put32(out, kInfoHeaderSize);
    Put32(out, static_cast<std::uint32_t>(screen.width));
    Put32(out, static_cast<std::uint32_t>(screen.height)); // positive: bottom-up
    Put16(out, 1);
    Put16(out, 24);
    Put32(out, 0); // BI_RGB
    Put32(out, imageSize);
    Put32(out, 2835); // 72 dpi
    Put32(out, 2835);
    Put32(out, 0);
    Put32(out, 0);
    for (int y = screen.height - 1; y >= 0; --y)
    {
        for (int x = 0; x < screen.width; ++x)
        {
            COLORREF c = PixelColor(screen, x, y);
            out.push_back(GetBValue(c));
            out.push_back(GetGValue(c));
            out.push_back(GetRValue(c));
        }
        for (std::uint32_t pad = static_cast<std::uint32_t>(screen.width) * 3; pad < rowBytes;
             ++pad)
            out.push_back(0);
    }

    // Only a regular file is replaced: a device, FIFO, link or directory at the path stays.
    struct stat existing
    {
    };
    // lstat looks at a link itself, not its target. If it fails, as for a new file, the write goes
    // ahead.
    if (::lstat(path.c_str(), &existing) == 0 && !S_ISREG(existing.st_mode))
    {
        errno = S_ISDIR(existing.st_mode) ? EISDIR : EINVAL;
        return false;
    }
    std::string temp = path + ".XXXXXX";
    // mkstemp replaces the X's within temp, which then holds the real name for rename and unlink.
    Fd fd(::mkstemp(temp.data()));
    if (fd.get() < 0)
        return false;
    ::fchmod(fd.get(), 0644); // a picture of the screen, not a secret
    // The order matters: close can report a late write error, so it must succeed before rename
    // replaces the target.
    if (!WriteAll(fd.get(), out) || ::close(fd.release()) != 0 ||
        ::rename(temp.c_str(), path.c_str()) != 0)
    {
        // unlink may overwrite errno, and the caller needs the first error.
        int saved = errno;
        ::unlink(temp.c_str());
        errno = saved;
        return false;
    }
    return true;
}

} // namespace posix::display
