/*
 * Opens both ends of a Unix-domain stream connection: ListenAt makes a non-blocking listener,
 * while EchoRoundTrip uses a blocking socket for a single exchange. Both get their address from
 * Address, which refuses a path that does not fit.
 */
#include "echo_wire.h"

#include <stdio.h>
#include <string.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

static int Address(const char* path, struct sockaddr_un* addr)
{
    memset(addr, 0, sizeof *addr);
    addr->sun_family = AF_UNIX;
    /* A path exactly as long as the field is refused too, as its terminator would not fit. */
    if (strlen(path) >= sizeof addr->sun_path)
        return 0;
    strcpy(addr->sun_path, path);
    return 1;
}

int ListenAt(const char* path)
{
    struct sockaddr_un addr;
    if (!Address(path, &addr))
    {
        fprintf(stderr, "echo: socket path too long\n");
        return -1;
    }
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    /* bind fails on a name that already exists; a missing file is no error here. */
    unlink(path);
    if (fd < 0 || bind(fd, (const struct sockaddr*)&addr, sizeof addr) != 0 || listen(fd, 128) != 0)
    {
        /* Reported before close, which could change errno. */
        perror("echo: listen");
        if (fd >= 0)
            close(fd);
        return -1;
    }
    return fd;
}

int EchoRoundTrip(const char* path)
{
    struct sockaddr_un addr;
    if (!Address(path, &addr))
        return 0;
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return 0;
    unsigned char request[ECHO_REQUEST_SIZE] = {0x53, 0x57, 0x48, 0x50};
    unsigned char reply[ECHO_REPLY_SIZE];
    size_t got = 0;
    int ok = connect(fd, (const struct sockaddr*)&addr, sizeof addr) == 0 &&
             write(fd, request, sizeof request) == (ssize_t)sizeof request;
    /* A stream may deliver the reply in pieces, say 10 bytes and then 14. End of stream before the
       last byte counts as failure. */
    while (ok && got < sizeof reply)
    {
        const ssize_t n = read(fd, reply + got, sizeof reply - got);
        ok = n > 0;
        if (ok)
            got += (size_t)n;
    }
    close(fd);
    return ok;
}
