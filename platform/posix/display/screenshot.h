// Writes the whole screen image as a 24-bit bottom-up BMP, atomically: into a temporary file
// in the same folder, then renamed over the target, so a reader never sees half a file.
#pragma once

#include <string>

namespace posix::display
{

struct Framebuffer;

// False, with errno set, when the file cannot be written.
bool WriteScreenshot(const Framebuffer& screen, const std::string& path);

} // namespace posix::display
