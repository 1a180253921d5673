// Moving pixels between images of one format, a row span at a time.
#pragma once

#include "display/display.h"

namespace posix::display
{

// Copies width pixels of row sy of source, from column sx, to row dy of dest from column dx.
// Both images have the same bits per pixel; the spans lie inside both.
void CopyRowSpan(Framebuffer& dest, int dx, int dy, const Framebuffer& source, int sx, int sy,
                 int width);

} // namespace posix::display
