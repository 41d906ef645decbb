#include "printserver.h"

#include "exception.h"

#include <cerrno>
#include <cstring>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace plat {
namespace {

QString serverName() {
    const QString host = QString::fromLocal8Bit(cupsServer());
    if (host.startsWith(QLatin1Char('/'))) {
        return host; // the local server's socket
    }
    return host + QLatin1Char(':') + QString::number(ippPort());
}

QString systemReason(int code) {
    return QString::fromLocal8Bit(std::strerror(code));
}

// How often a wait for the server looks at the clock: the most by which it
// can outlast its deadline.
constexpr double kWaitStepSeconds = 0.1;

// Connects to one address of the server as the library would, without it:
// 0 once connected, else the system's code (ETIMEDOUT when no answer came
// before the deadline).
int connectCode(http_addr_t& address, const QDeadlineTimer& deadline) {
    const int fd =
        ::socket(httpAddrFamily(&address), SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        return errno;
    }
    int code = 0;
    if (::connect(fd, &address.addr, static_cast<socklen_t>(httpAddrLength(&address))) != 0) {
        code = errno;
        if (code == EINPROGRESS) {
            pollfd connecting{fd, POLLOUT, 0};
            socklen_t size = sizeof code;
            if (::poll(&connecting, 1, static_cast<int>(deadline.remainingTime())) <= 0) {
                code = ETIMEDOUT;
            } else if (::getsockopt(fd, SOL_SOCKET, SO_ERROR, &code, &size) != 0) {
                code = errno;
            }
        }
    }
    ::close(fd);
    return code;
}

// Why the library could not connect. It gives every failed connection as
// "host is down", whatever the system said, so the server's addresses are
// tried once more here for the system's own reason: nothing listening, no
// such socket, no route. A name that does not resolve keeps the resolver's
// reason. The time the server had is not given again: past the deadline it
// did not answer in time, and a new try waits only for what is left of it.
QString whyNoConnection(const QDeadlineTimer& deadline) {
    const QString tooLate = QStringLiteral("%1秒内没有响应").arg(kPrintServerTimeoutSeconds);
    if (deadline.hasExpired()) {
        return tooLate;
    }
    const QByteArray port = QByteArray::number(ippPort());
    http_addrlist_t* addresses = httpAddrGetList(cupsServer(), AF_UNSPEC, port.constData());
    if (!addresses) {
        return QString::fromUtf8(cupsLastErrorString());
    }
    int code = 0;
    for (http_addrlist_t* a = addresses; a; a = a->next) {
        code = connectCode(a->addr, deadline);
        if (code == 0) {
            break;
        }
    }
    httpAddrFreeList(addresses);
    if (code == ETIMEDOUT) {
        return tooLate;
    }
    // Connected now: the server came up only since, or the library failed
    // after the connection, and says why.
    return code == 0 ? QString::fromUtf8(cupsLastErrorString()) : systemReason(code);
}

} // namespace

PrintServer::PrintServer()
    : m_name(serverName())
    , m_deadline(std::chrono::seconds(kPrintServerTimeoutSeconds)) {
    m_http = httpConnect2(cupsServer(), ippPort(), nullptr, AF_UNSPEC, cupsEncryption(), 1,
                          static_cast<int>(m_deadline.remainingTime()), nullptr);
    if (!m_http) {
        throw Exception(
            QStringLiteral("无法连接打印服务器[%1]: %2").arg(m_name, whyNoConnection(m_deadline)));
    }
    // Every wait on the connection asks giveUp at short steps, which holds
    // it to the deadline, however many waits the library makes of a call.
    httpSetTimeout(m_http, kWaitStepSeconds, &PrintServer::giveUp, this);
}

PrintServer::~PrintServer() {
    httpClose(m_http);
}

int PrintServer::giveUp(http_t*, void* server) {
    auto* self = static_cast<PrintServer*>(server);
    if (!self->m_deadline.hasExpired()) {
        return 1; // wait on
    }
    self->m_timedOut = true;
    return 0;
}

QString PrintServer::lastError() const {
    if (m_timedOut) {
        return QStringLiteral("打印服务器[%1]在%2秒内没有响应")
            .arg(m_name)
            .arg(kPrintServerTimeoutSeconds);
    }
    if (!m_writeFailure.isEmpty()) {
        return m_writeFailure;
    }
    // A connection that broke leaves no answer of the server, only the
    // system's reason.
    if (cupsLastError() <= IPP_STATUS_OK_EVENTS_COMPLETE && httpError(m_http) != 0) {
        return systemReason(httpError(m_http));
    }
    return QString::fromUtf8(cupsLastErrorString());
}

bool PrintServer::writeRequestData(const char* data, size_t size) {
    // The document is made while it goes, which takes the client its own
    // time: the server has its full time for each piece, and for its answer
    // after the last.
    m_deadline.setRemainingTime(std::chrono::seconds(kPrintServerTimeoutSeconds));
    const http_status_t status = cupsWriteRequestData(m_http, data, size);
    if (status == HTTP_STATUS_CONTINUE) {
        return true;
    }
    const int code = errno;
    if (m_timedOut) {
        return false; // lastError() says so
    }
    if (status == HTTP_STATUS_ERROR) {
        // The server may have answered before it closed the connection (a
        // full spool refuses the rest of a document): its answer waits to be
        // read, and it is the cause; without one, the system's reason is.
        ippDelete(cupsGetResponse(m_http, "/"));
        const http_status_t answer = httpGetStatus(m_http);
        m_writeFailure = answer >= HTTP_STATUS_BAD_REQUEST ? QString::fromUtf8(httpStatus(answer))
                                                           : systemReason(code);
    } else {
        m_writeFailure = QString::fromUtf8(httpStatus(status));
    }
    return false;
}

// The library's own look-ups (named queue, list of queues) fall back to a
// connection of their own without a time-out when the server does not
// answer, so the requests here are made on this connection only. A server
// that has not answered in time is not asked again: the library would
// connect anew and wait once more.
ipp_t* PrintServer::ask(ipp_t* request, const char* resource) {
    if (m_timedOut) {
        ippDelete(request);
        return nullptr;
    }
    ipp_t* response = cupsDoRequest(m_http, request, resource);
    if (m_timedOut) {
        ippDelete(response);
        return nullptr;
    }
    return response;
}

QStringList PrintServer::printerNames() {
    ipp_t* request = ippNewRequest(IPP_OP_CUPS_GET_PRINTERS);
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes", nullptr,
                 "printer-name");
    ipp_t* response = ask(request, "/");
    // A server without queues answers "not found": an empty list, no failure.
    if (!response || (cupsLastError() > IPP_STATUS_OK_EVENTS_COMPLETE &&
                      cupsLastError() != IPP_STATUS_ERROR_NOT_FOUND)) {
        ippDelete(response);
        throw Exception(QStringLiteral("无法读取打印机列表: %1").arg(lastError()));
    }
    QStringList names;
    for (ipp_attribute_t* a = ippFindAttribute(response, "printer-name", IPP_TAG_NAME); a;
         a = ippFindNextAttribute(response, "printer-name", IPP_TAG_NAME)) {
        names << QString::fromUtf8(ippGetString(a, 0, nullptr));
    }
    ippDelete(response);
    return names;
}

cups_dest_t* PrintServer::queue(const QString& printer) {
    const QByteArray name = printer.toUtf8();
    char uri[HTTP_MAX_URI];
    httpAssembleURIf(HTTP_URI_CODING_ALL, uri, sizeof uri, "ipp", nullptr, "localhost", ippPort(),
                     "/printers/%s", name.constData());
    ipp_t* request = ippNewRequest(IPP_OP_GET_PRINTER_ATTRIBUTES);
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr, uri);
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes", nullptr,
                 "printer-uri-supported");
    ipp_t* response = ask(request, "/");
    if (response && cupsLastError() == IPP_STATUS_ERROR_NOT_FOUND) {
        ippDelete(response);
        throw Exception(QStringLiteral("打印机[%1]不存在或没有安装").arg(printer));
    }
    if (!response || cupsLastError() > IPP_STATUS_OK_EVENTS_COMPLETE) {
        ippDelete(response);
        throw Exception(QStringLiteral("无法读取打印机[%1]: %2").arg(printer, lastError()));
    }
    // The queue as the library's destination functions take it: its name
    // and the address where the server serves it.
    ipp_attribute_t* served = ippFindAttribute(response, "printer-uri-supported", IPP_TAG_URI);
    const QByteArray address(served ? ippGetString(served, 0, nullptr) : uri);
    ippDelete(response);
    cups_dest_t* dest = nullptr;
    cupsAddDest(name.constData(), nullptr, 0, &dest);
    dest->num_options = cupsAddOption("printer-uri-supported", address.constData(),
                                      dest->num_options, &dest->options);
    return dest;
}

QStringList installedPrinterNames() {
    PrintServer server;
    return server.printerNames();
}

} // namespace plat
