/*
 * Builds local network fault helpers on raw POSIX sockets, each listening on a kernel-chosen
 * loopback port found by listenLocal. ClearTextPasswordAsker runs one thread that accepts a single
 * connection, plays just enough of the PostgreSQL startup exchange to request a clear-text
 * password, and keeps it for received(), which joins that thread. TcpProxy runs a poll loop thread
 * that relays bytes between each accepted client and its own new connection to the target. That
 * loop is stopped through a self-pipe: 'q' from the destructor closes everything plainly, while
 * 'c' from cut() puts client sockets in repair mode first and then fulfils a promise.
 */
#include "netfaults.h"

#include <QByteArray>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>
#include <stdexcept>

namespace netfaults {
namespace {

constexpr int kTcpRepair = 19; // TCP_REPAIR of linux/tcp.h

// The zero-initialised address has port 0, so the kernel picks a free port, which getsockname then
// reports into APort.
int listenLocal(uint16_t& APort) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr*>(&address), size) != 0 ||
        ::listen(fd, 16) != 0 ||
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size) != 0) {
        throw std::runtime_error("cannot listen on a local port");
    }
    APort = ntohs(address.sin_port);
    return fd;
}

int connectTo(const QString& AHost, uint16_t APort) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(APort);
    // Only numeric IPv4 addresses are accepted; any other host text makes inet_pton fail, and -1
    // is returned before a socket is opened.
    if (::inet_pton(AF_INET, AHost.toLatin1().constData(), &address.sin_addr) != 1) {
        return -1;
    }
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd >= 0 && ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

bool writeAll(int AFd, const char* AData, ssize_t ASize) {
    while (ASize > 0) {
        const ssize_t written = ::write(AFd, AData, size_t(ASize));
        // A zero or negative result, including an interrupted write, ends with false, and callers
        // treat that as the peer being gone.
        if (written <= 0) {
            return false;
        }
        AData += written;
        ASize -= written;
    }
    return true;
}

// Reads exactly ASize bytes, waiting at most 10 seconds for each part.
bool readExact(int AFd, char* AData, size_t ASize) {
    while (ASize > 0) {
        pollfd wait{AFd, POLLIN, 0};
        // Each wait lasts up to 10000 ms; a timeout, a poll error or end of stream fails the whole
        // read.
        if (::poll(&wait, 1, 10000) <= 0) {
            return false;
        }
        const ssize_t got = ::read(AFd, AData, ASize);
        if (got <= 0) {
            return false;
        }
        AData += got;
        ASize -= size_t(got);
    }
    return true;
}

uint32_t bigEndian(const char* AData) {
    uint32_t value = 0;
    // memcpy avoids an unaligned uint32_t read from the byte buffer, and ntohl turns network order
    // into host order.
    std::memcpy(&value, AData, sizeof value);
    return ntohl(value);
}

} // namespace

ClearTextPasswordAsker::ClearTextPasswordAsker() {
    // The listening socket exists before the thread starts, so port() is usable as soon as the
    // constructor returns.
    m_listen = listenLocal(m_port);
    m_thread = std::thread([this] { run(); });
}

ClearTextPasswordAsker::~ClearTextPasswordAsker() {
    received();
}

QByteArray ClearTextPasswordAsker::received() {
    // After the first join the thread is no longer joinable, so later calls, including the
    // destructor's, just return the stored password.
    if (m_thread.joinable()) {
        m_thread.join();
    }
    return m_password;
}

void ClearTextPasswordAsker::run() {
    pollfd wait{m_listen, POLLIN, 0};
    // Waits up to 30 s for one connection, and the listener is closed either way, so at most one
    // client is ever served.
    const int client =
        ::poll(&wait, 1, 30000) > 0 ? ::accept4(m_listen, nullptr, nullptr, SOCK_CLOEXEC) : -1;
    ::close(m_listen);
    if (client < 0) {
        return;
    }
    // Encryption requests are declined; the first other message is the
    // startup message, answered by a request for the clear-text password.
    constexpr uint32_t kSslRequest = 80877103;
    constexpr uint32_t kGssEncRequest = 80877104;
    for (;;) {
        char head[8];
        if (!readExact(client, head, sizeof head)) {
            ::close(client);
            return;
        }
        // Each header is a 4-byte big-endian length that counts itself, followed by a 4-byte code.
        const uint32_t size = bigEndian(head);
        const uint32_t code = bigEndian(head + 4);
        if (code == kSslRequest || code == kGssEncRequest) {
            // Answering 'N' declines encryption, after which the client sends its next message on
            // the same connection.
            writeAll(client, "N", 1);
            continue;
        }
        QByteArray rest(qsizetype(size) - 8, Qt::Uninitialized);
        if (size < 8 || !readExact(client, rest.data(), size_t(rest.size()))) {
            ::close(client);
            return;
        }
        // The startup message's body is read only to consume it, and its contents are ignored.
        break;
    }
    const char askForClearText[] = {'R', 0, 0, 0, 8, 0, 0, 0, 3};
    writeAll(client, askForClearText, sizeof askForClearText);
    char head[5];
    // The reply is a 'p' type byte and a length that counts its own four bytes but not the type,
    // so the body is that length minus 4.
    if (readExact(client, head, sizeof head) && head[0] == 'p') {
        QByteArray body(qsizetype(bigEndian(head + 1)) - 4, Qt::Uninitialized);
        if (readExact(client, body.data(), size_t(body.size()))) {
            // The password ends at the first NUL; without one, indexOf gives -1 and left(-1) keeps
            // the whole body.
            m_password = body.left(body.indexOf('\0'));
        }
    }
    ::close(client);
}

SilentListener::SilentListener() {
    m_fd = listenLocal(m_port);
}

SilentListener::~SilentListener() {
    ::close(m_fd);
}

TcpProxy::TcpProxy(const QString& AHost, uint16_t APort)
    : m_host(AHost)
    , m_targetPort(APort) {
    m_listen = listenLocal(m_port);
    // The pipe wakes the poll loop from another thread, so it must exist before run() first polls
    // it.
    if (::pipe2(m_wake, O_CLOEXEC) != 0) {
        throw std::runtime_error("cannot make a pipe");
    }
    m_thread = std::thread([this] { run(); });
}

TcpProxy::~TcpProxy() {
    if (m_thread.joinable()) {
        const char quit = 'q';
        (void)::write(m_wake[1], &quit, 1);
        m_thread.join();
    }
    ::close(m_wake[0]);
    ::close(m_wake[1]);
}

bool TcpProxy::canCutSilently() {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const int on = 1;
    // A fresh, unconnected socket is enough to test the permission, and it is closed right away.
    const bool can = ::setsockopt(fd, IPPROTO_TCP, kTcpRepair, &on, sizeof on) == 0;
    ::close(fd);
    return can;
}

void TcpProxy::cut() {
    // The future is taken before waking the thread so that the set_value in run() is always
    // observed; a second cut() would throw from get_future.
    std::future<void> done = m_cutDone.get_future();
    const char cut = 'c';
    (void)::write(m_wake[1], &cut, 1);
    done.wait();
    m_thread.join();
}

// A socket closed in repair mode leaves without sending anything; the peer
// learns of it only when it sends something itself (and gets a reset).
void TcpProxy::dropAll(bool ASilently) {
    for (const auto& [client, server] : m_pairs) {
        // Only client sockets are put into repair mode; server sockets close normally, so the
        // server still sees the connection end.
        if (ASilently) {
            const int on = 1;
            ::setsockopt(client, IPPROTO_TCP, kTcpRepair, &on, sizeof on);
        }
        ::close(client);
        ::close(server);
    }
    m_pairs.clear();
    ::close(m_listen);
}

void TcpProxy::run() {
    char buffer[65536];
    for (;;) {
        // Slot 0 is the wake pipe, slot 1 the listener, then the client and server of each pair in
        // turn, and the index arithmetic below depends on this order.
        std::vector<pollfd> fds{{m_wake[0], POLLIN, 0}, {m_listen, POLLIN, 0}};
        for (const auto& [client, server] : m_pairs) {
            fds.push_back({client, POLLIN, 0});
            fds.push_back({server, POLLIN, 0});
        }
        // Blocks with no timeout, and an error such as EINTR simply leads to another poll.
        if (::poll(fds.data(), fds.size(), -1) < 0) {
            continue;
        }
        // A command takes priority over pending data, and the loop returns at once.
        if (fds[0].revents) {
            char command = 0;
            (void)::read(m_wake[0], &command, 1);
            dropAll(command == 'c');
            if (command == 'c') {
                m_cutDone.set_value();
            }
            return;
        }
        if (fds[1].revents) {
            const int client = ::accept4(m_listen, nullptr, nullptr, SOCK_CLOEXEC);
            const int server = client < 0 ? -1 : connectTo(m_host, m_targetPort);
            // If the target cannot be reached, the accepted client is closed at once and sees its
            // connection end.
            if (server < 0) {
                ::close(client);
            } else {
                m_pairs.emplace_back(client, server);
            }
        }
        for (size_t i = 2; i < fds.size(); ++i) {
            if (!fds[i].revents) {
                continue;
            }
            // For example, slot 5 gives (5 − 2) / 2 = pair 1, and odd slots are the server side of
            // their pair.
            const size_t pair = (i - 2) / 2;
            const auto [client, server] = m_pairs[pair];
            const int from = i % 2 == 0 ? client : server;
            const int to = from == client ? server : client;
            const ssize_t got = ::read(from, buffer, sizeof buffer);
            // Up to 64 KiB is moved per wakeup; end of stream or a failed write on either side
            // closes both sockets of the pair.
            if (got <= 0 || !writeAll(to, buffer, got)) {
                ::close(client);
                ::close(server);
                m_pairs.erase(m_pairs.begin() + std::ptrdiff_t(pair));
                break; // the indexes of the rest have moved; poll again
            }
        }
    }
}

} // namespace netfaults
