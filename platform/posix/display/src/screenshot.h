// Writes the whole screen image as a 24-bit bottom-up BMP, atomically: into a temporary file
// in the same folder, then renamed over the target, so a reader never sees half a file. Only a
// regular file is replaced, or a new one created.
#pragma once

#include <string>

namespace posix::display
{

struct Framebuffer;

// False, with errno set, when the file cannot be written; EISDIR for a directory and EINVAL
// for anything else that is not a regular file at the path, which is left as it is.
bool WriteScreenshot(const Framebuffer& screen, const std::string& path);

} // namespace posix::display
