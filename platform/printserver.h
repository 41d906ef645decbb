#pragma once

#include <QDeadlineTimer>
#include <QString>
#include <QStringList>

#include <cups/cups.h>

namespace plat {

// How long the print server may take to accept a connection and answer
// on it before the client gives up on it.
inline constexpr int kPrintServerTimeoutSeconds = 5;

// A connection to the print server the system names (CUPS_SERVER, the
// client configuration, else the local server) on which every wait is
// bounded: a server that is gone or never answers raises plat::Exception
// instead of freezing the window. One deadline of kPrintServerTimeoutSeconds
// covers the whole exchange, the connection and every answer on it
// together, so that a server that never answers ends an operation within
// that time however many requests it makes. Only a document, which the
// client makes while it sends it, gives the server the full time again for
// each of its pieces (writeRequestData).
class PrintServer {
public:
    // Connects; raises plat::Exception naming the server when it cannot.
    PrintServer();
    ~PrintServer();
    PrintServer(const PrintServer&) = delete;
    PrintServer& operator=(const PrintServer&) = delete;

    http_t* http() const { return m_http; }
    // host:port, as the messages name the server.
    const QString& name() const { return m_name; }

    // Why the last request on the connection failed, in the operator's
    // words: the server did not answer in time, its own answer, or the
    // system's reason the connection broke.
    QString lastError() const;

    // Sends a piece of the request's data (cupsWriteRequestData), the
    // deadline starting anew; false when the server refused it, did not
    // take it in time or the connection broke, the cause then kept for
    // lastError().
    bool writeRequestData(const char* data, size_t size);

    // The names of the server's print queues in its order; raises
    // plat::Exception when the server does not answer.
    QStringList printerNames();

    // The queue of that name, owned by the caller (cupsFreeDests); raises
    // plat::Exception when there is none or the server does not answer.
    cups_dest_t* queue(const QString& printer);

private:
    // Sends the request on this connection; the answer, owned by the
    // caller, or null when the server did not answer in time.
    ipp_t* ask(ipp_t* request, const char* resource);
    static int giveUp(http_t* http, void* server);

    http_t* m_http = nullptr;
    QString m_name;
    QDeadlineTimer m_deadline;
    bool m_timedOut = false;
    QString m_writeFailure;
};

// The installed printers, asked of the print server with a bounded wait.
QStringList installedPrinterNames();

} // namespace plat
