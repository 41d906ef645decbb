#pragma once

#include <QByteArray>
#include <QString>

#include <atomic>
#include <cstdint>
#include <future>
#include <thread>
#include <utility>
#include <vector>

// Network faults that a database client meets, made on the local machine.
namespace netfaults {

// A port that takes connections and never answers: the kernel completes the
// handshake, nobody reads.
class SilentListener {
public:
    SilentListener();
    ~SilentListener();
    SilentListener(const SilentListener&) = delete;
    SilentListener& operator=(const SilentListener&) = delete;

    uint16_t port() const { return m_port; }

private:
    int m_fd = -1;
    uint16_t m_port = 0;
};

// A stand-in for a PostgreSQL server on a local port: it takes one
// connection, asks for the password in clear text and keeps what comes.
class ClearTextPasswordAsker {
public:
    ClearTextPasswordAsker();
    ~ClearTextPasswordAsker();
    ClearTextPasswordAsker(const ClearTextPasswordAsker&) = delete;
    ClearTextPasswordAsker& operator=(const ClearTextPasswordAsker&) = delete;

    uint16_t port() const { return m_port; }
    // What came as the password, once the client has given up or sent it;
    // empty when nothing came.
    QByteArray received();

private:
    void run();

    int m_listen = -1;
    uint16_t m_port = 0;
    QByteArray m_password;
    std::thread m_thread;
};

// Forwards the connections made to its local port to a server until it is
// cut. A cut is what a broken network does to the client: its connections
// vanish without a word (no FIN, no RST), the server's replies no longer
// arrive, and new connections find nobody.
class TcpProxy {
public:
    TcpProxy(const QString& AHost, uint16_t APort);
    ~TcpProxy();
    TcpProxy(const TcpProxy&) = delete;
    TcpProxy& operator=(const TcpProxy&) = delete;

    uint16_t port() const { return m_port; }
    // Whether this process may drop a connection silently (TCP repair mode,
    // which needs CAP_NET_ADMIN).
    static bool canCutSilently();
    // Cuts every connection and stops listening.
    void cut();

private:
    void run();
    void dropAll(bool ASilently);

    int m_listen = -1;
    int m_wake[2] = {-1, -1};
    uint16_t m_port = 0;
    QString m_host;
    uint16_t m_targetPort = 0;
    std::vector<std::pair<int, int>> m_pairs; // client, server
    std::promise<void> m_cutDone;
    std::thread m_thread;
};

} // namespace netfaults
