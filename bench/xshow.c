/* The practical limit of showing a picture on X: read an uncompressed 8-bit (palette) or
 * 24-bit bottom-up BMP, convert it once to the 24-bit TrueColor visual's 32-bit pixels, and
 * put it in one XPutImage into an override-redirect window centred on the screen; repaint on
 * exposure, and end after the given time.
 *
 *   bench_xshow FILE.bmp MILLISECONDS */
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <poll.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>

/* Builds a little-endian number from its last byte down, whatever the host's byte order: 36 04 00
   00 gives 0x0436, or 1078. The callers pass at most 4 for n, the size of the result. */
static uint32_t Le(const unsigned char* p, int n)
{
    uint32_t v = 0;
    for (int i = n - 1; i >= 0; --i)
        v = v << 8 | p[i];
    return v;
}

/* The picture as 0x00RRGGBB pixels from the top, or NULL. */
static uint32_t* ReadBmp(const char* path, int* pWidth, int* pHeight)
{
    FILE* f = fopen(path, "rb");
    if (f == NULL)
        return NULL;
    fseek(f, 0, SEEK_END);
    const long size = ftell(f);
    fseek(f, 0, SEEK_SET);
    unsigned char* data = malloc((size_t)size);
    const int read = data != NULL && fread(data, 1, (size_t)size, f) == (size_t)size;
    fclose(f);
    uint32_t* pixels = NULL;
    if (read && size >= 54 && data[0] == 'B' && data[1] == 'M')
    {
        const uint32_t offBits = Le(data + 10, 4), headerSize = Le(data + 14, 4);
        /* A top-down file stores its height as a negative number; the cast brings the sign back
           and the check below refuses it. */
        const int width = (int)Le(data + 18, 4), height = (int)Le(data + 22, 4);
        const int bits = (int)Le(data + 28, 2);
        /* Rows are padded to whole 4-byte units: 5 pixels at 24 bits are 120 bits, which become 16
           bytes. */
        const size_t stride = (((size_t)width * (size_t)bits + 31) / 32) * 4;
        const unsigned char* palette = data + 14 + headerSize;
        if (width > 0 && height > 0 && (bits == 8 || bits == 24) && Le(data + 30, 4) == 0 &&
            offBits + stride * (size_t)height <= (size_t)size)
            pixels = malloc((size_t)width * (size_t)height * 4);
        for (int y = 0; pixels != NULL && y < height; ++y)
        {
            /* The last stored row is the top of the picture: with height 3, y 0 reads stored row
               2. */
            const unsigned char* row = data + offBits + stride * (size_t)(height - 1 - y);
            uint32_t* out = pixels + (size_t)y * (size_t)width;
            for (int x = 0; x < width; ++x)
            {
                /* Palette entries and 24-bit pixels both begin blue, green, red, so the line below
                   packs either. */
                const unsigned char* bgr = bits == 8 ? palette + 4 * row[x] : row + 3 * x;
                out[x] = (uint32_t)bgr[2] << 16 | (uint32_t)bgr[1] << 8 | bgr[0];
            }
        }
        *pWidth = width;
        *pHeight = height;
    }
    free(data);
    return pixels;
}

static long NowMs(void)
{
    struct timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return ts.tv_sec * 1000 + ts.tv_nsec / 1000000;
}

int main(int argc, char** argv)
{
    if (argc != 3)
    {
        fprintf(stderr, "usage: bench_xshow FILE.bmp MILLISECONDS\n");
        return 1;
    }
    /* The deadline is fixed before the file is read and the display opened, so both count against
       the given time. */
    const long end = NowMs() + atol(argv[2]);
    int width = 0, height = 0;
    uint32_t* pixels = ReadBmp(argv[1], &width, &height);
    Display* dpy = pixels != NULL ? XOpenDisplay(NULL) : NULL;
    if (dpy == NULL)
    {
        fprintf(stderr, "bench_xshow: no picture or no display\n");
        return 2;
    }
    const int screen = DefaultScreen(dpy);
    XSetWindowAttributes attributes;
    /* The window manager leaves such a window alone, so it gets no frame and stays where it is
       put. */
    attributes.override_redirect = True;
    /* Without a background the server paints nothing of its own before the picture arrives. */
    attributes.background_pixmap = None;
    attributes.event_mask = ExposureMask;
    const Window window =
        XCreateWindow(dpy, RootWindow(dpy, screen), (DisplayWidth(dpy, screen) - width) / 2,
                      (DisplayHeight(dpy, screen) - height) / 2, (unsigned)width, (unsigned)height,
                      0, DefaultDepth(dpy, screen), InputOutput, DefaultVisual(dpy, screen),
                      CWOverrideRedirect | CWBackPixmap | CWEventMask, &attributes);
    /* The image wraps pixels without copying them; the final 0 lets Xlib work out the row length
       from the width. */
    XImage* image =
        XCreateImage(dpy, DefaultVisual(dpy, screen), (unsigned)DefaultDepth(dpy, screen), ZPixmap,
                     0, (char*)pixels, (unsigned)width, (unsigned)height, 32, 0);
    const GC gc = DefaultGC(dpy, screen);
    XMapRaised(dpy, window);
    XPutImage(dpy, window, gc, image, 0, 0, 0, 0, (unsigned)width, (unsigned)height);
    XFlush(dpy);
    for (long now = NowMs(); now < end; now = NowMs())
    {
        struct pollfd pfd = {.fd = ConnectionNumber(dpy), .events = POLLIN};
        /* Events Xlib has already read no longer make the socket readable, so poll is entered only
           when the queue is empty, and for no longer than the time left. */
        if (XPending(dpy) == 0)
            poll(&pfd, 1, (int)(end - now));
        while (XPending(dpy) > 0)
        {
            XEvent event;
            XNextEvent(dpy, &event);
            /* The count says how many exposures of the same series still follow, so the whole
               picture is redrawn once, at the last. */
            if (event.type == Expose && event.xexpose.count == 0)
                XPutImage(dpy, window, gc, image, 0, 0, 0, 0, (unsigned)width, (unsigned)height);
        }
        XFlush(dpy);
    }
    XDestroyImage(image); /* frees the pixels too */
    XCloseDisplay(dpy);
    return 0;
}
