/* The limit for the host round trip: a plain Unix-socket server in one thread with one poll,
 * which answers each connection's request (a header and a message, as the endpoint's wire
 * carries) with a reply of the endpoint's size and closes it, as the endpoint does.
 *
 *   bench_echo_server SOCKET_PATH     runs until killed */
#define _GNU_SOURCE /* accept4 */
#include "echo_wire.h"

#include <errno.h>
#include <poll.h>
#include <stdio.h>
#include <string.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

enum
{
    MAX_CONNECTIONS = 256
};

struct Connection
{
    int fd;
    size_t received;
    unsigned char request[ECHO_REQUEST_SIZE];
};

/* Reads what has arrived; answers and closes once the whole request is in. */
static void Serve(struct Connection* c)
{
    const ssize_t n = read(c->fd, c->request + c->received, sizeof c->request - c->received);
    if (n > 0)
        c->received += (size_t)n;
    if (n == 0 || (n < 0 && errno != EAGAIN) || c->received == sizeof c->request)
    {
        if (c->received == sizeof c->request)
            (void)!write(c->fd, c->request, ECHO_REPLY_SIZE);
        close(c->fd);
        c->fd = -1;
    }
}

int main(int argc, char** argv)
{
    if (argc != 2)
    {
        fprintf(stderr, "usage: bench_echo_server SOCKET_PATH\n");
        return 1;
    }
    const int listener = ListenAt(argv[1]);
    if (listener < 0)
        return 2;
    struct Connection connections[MAX_CONNECTIONS];
    for (int i = 0; i < MAX_CONNECTIONS; ++i)
        connections[i].fd = -1;
    struct pollfd fds[MAX_CONNECTIONS + 1];
    for (;;)
    {
        int used = 0;
        fds[used++] = (struct pollfd){.fd = listener, .events = POLLIN};
        int index[MAX_CONNECTIONS];
        for (int i = 0; i < MAX_CONNECTIONS; ++i)
            if (connections[i].fd >= 0)
            {
                index[used - 1] = i;
                fds[used++] = (struct pollfd){.fd = connections[i].fd, .events = POLLIN};
            }
        if (poll(fds, (nfds_t)used, -1) < 0 && errno != EINTR)
            return 3;
        for (int k = 1; k < used; ++k)
            if (fds[k].revents)
                Serve(&connections[index[k - 1]]);
        if (fds[0].revents & POLLIN)
            for (int i = 0; i < MAX_CONNECTIONS; ++i)
                if (connections[i].fd < 0)
                {
                    const int fd = accept4(listener, NULL, NULL, SOCK_NONBLOCK | SOCK_CLOEXEC);
                    if (fd < 0)
                        break;
                    connections[i] = (struct Connection){.fd = fd, .received = 0};
                }
    }
}
