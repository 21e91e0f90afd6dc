// What the test launcher and a test program's fork server say to each other (ForkServer.h).
#pragma once

#include <cstddef>
#include <sys/socket.h>
#include <sys/uio.h>

namespace forkprotocol {

// Set by scripts/test: the folder where the servers of one test run keep their sockets. Without
// it, the launcher starts each test program itself.
inline constexpr char FolderVariable[] = "TAVRIN_FORK_SERVERS";
// Set by the launcher for the program it starts as a server: the socket to serve on, and the
// descriptor that takes one byte, '1', once the server listens (closed without it: no server).
inline constexpr char SocketVariable[] = "TAVRIN_FORK_SERVER_SOCKET";
inline constexpr char ReadyVariable[] = "TAVRIN_FORK_SERVER_READY";
// The sanitizer's bound on resident memory is watched by a thread of its own, which a server must
// not run (threads do not survive a fork): the server starts with the bound off, and its children
// take back the options the launcher was given from here, and keep the same watch.
inline constexpr char SanitizerOptionsVariable[] = "TAVRIN_FORK_SERVER_ASAN_OPTIONS";

// A request is one message on a sequenced-packet socket: each argument ended by a zero byte, with
// the launcher's standard input, output and error attached. The server answers with the child's
// process id once it forked it, then with its wait status once it ended, each an int. A connection
// closed before the first answer ran nothing.
inline constexpr std::size_t MaxRequestBytes = 64 * 1024;
inline constexpr int StreamCount = 3;

// The message of a request, its bytes in `part`, its descriptors in `control`.
inline msghdr RequestMessage(iovec& part, char* control, std::size_t controlBytes) {
    msghdr message{};
    message.msg_iov = &part;
    message.msg_iovlen = 1;
    message.msg_control = control;
    message.msg_controllen = controlBytes;
    return message;
}

} // namespace forkprotocol
