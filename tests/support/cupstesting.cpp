/*
 * Test helpers that stand up, point at and inspect CUPS print servers. printJobs asks the current
 * server over IPP for a queue's jobs, and runCupsCommand and OwnQueue run the lpadmin tools
 * against it. UseCupsServer swaps the CUPS_SERVER variable and makes the print library read it
 * again. SilentPrintServer listens on the loopback and never answers, and OwnCupsServer starts a
 * real server through scripts/test-servers. Both server classes create their UseCupsServer last
 * and reset it first, so the clients point at a server only once setup has succeeded, and point
 * back before it goes away.
 */
#include "cupstesting.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <cups/cups.h>

#include <arpa/inet.h>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <netinet/in.h>
#include <poll.h>
#include <sys/mount.h>
#include <sys/socket.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace testsupport {
namespace {

QString testServers() {
    return sourceDir() + QStringLiteral("/scripts/test-servers");
}

// Waits up to 60 s; a timeout or a nonzero exit fails the test, and the false result lets callers
// stop setting up.
bool runScript(const QStringList& args) {
    QProcess process;
    process.start(testServers(), args);
    if (!process.waitForFinished(60000) || process.exitCode() != 0) {
        ADD_FAILURE() << "test-servers failed: " << process.readAllStandardError().toStdString();
        return false;
    }
    return true;
}

} // namespace

std::vector<PrintJobInfo> printJobs(const QString& printer) {
    std::vector<PrintJobInfo> jobs;
    // Connects to whatever cupsServer() and ippPort() give now, which a live UseCupsServer
    // decides; this is a blocking connection with a 10 s timeout.
    http_t* http = httpConnect2(cupsServer(), ippPort(), nullptr, AF_UNSPEC, cupsEncryption(), 1,
                                10000, nullptr);
    if (!http) {
        ADD_FAILURE() << "no print server at " << cupsServer();
        return jobs;
    }
    ipp_t* request = ippNewRequest(IPP_OP_GET_JOBS);
    char uri[1024];
    httpAssembleURIf(HTTP_URI_CODING_ALL, uri, sizeof uri, "ipp", nullptr, "localhost", 0,
                     "/printers/%s", printer.toUtf8().constData());
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr, uri);
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "which-jobs", nullptr, "all");
    // The count of 5 passed to ippAddStrings must match this array's length.
    static const char* const wanted[] = {"job-id", "job-name", "media", "copies", "job-state"};
    ippAddStrings(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes", 5, nullptr,
                  wanted);
    // cupsDoRequest frees the request; on failure the response is null, the loop does not run and
    // an empty list comes back.
    ipp_t* response = cupsDoRequest(http, request, "/");
    // Each job's attributes form a group of their own, in any order.
    PrintJobInfo job;
    // Keeps the job gathered so far only if it got an id, then clears it, so a group without
    // job-id is dropped.
    const auto flush = [&] {
        if (job.id != 0) {
            jobs.push_back(job);
        }
        job = {};
    };
    for (ipp_attribute_t* a = response ? ippFirstAttribute(response) : nullptr; a;
         a = ippNextAttribute(response)) {
        const char* name = ippGetName(a);
        // A nameless attribute separates groups, and operation-group attributes are not job data;
        // either one ends the current job.
        if (!name || ippGetGroupTag(a) != IPP_TAG_JOB) {
            flush();
            continue;
        }
        const QByteArray key(name);
        if (key == "job-id") {
            job.id = ippGetInteger(a, 0);
        } else if (key == "job-name") {
            job.name = QString::fromUtf8(ippGetString(a, 0, nullptr));
        } else if (key == "media") {
            job.media = QString::fromUtf8(ippGetString(a, 0, nullptr));
        } else if (key == "copies") {
            job.copies = ippGetInteger(a, 0);
        } else if (key == "job-state") {
            job.state = ippGetInteger(a, 0);
        }
    }
    // The last job group has no separator after it.
    flush();
    ippDelete(response);
    httpClose(http);
    // Sorting by ascending id gives oldest first.
    std::sort(jobs.begin(), jobs.end(),
              [](const PrintJobInfo& a, const PrintJobInfo& b) { return a.id < b.id; });
    return jobs;
}

void runCupsCommand(const QString& program, const QStringList& args) {
    QProcess process;
    process.start(program, args);
    if (!process.waitForFinished(60000) || process.exitCode() != 0) {
        ADD_FAILURE() << program.toStdString() << " " << args.join(QLatin1Char(' ')).toStdString()
                      << " failed: " << process.readAllStandardError().toStdString();
    }
}

// The process id plus a counter keeps names apart within a process and across test processes run
// at once. For example, pid 4242 and a second queue give QuenbyOwn_4242_2, writing
// QuenbyOwn_4242_2.out in the label printer's output folder.
OwnQueue::OwnQueue(const LabelPrinter& beside, const QString& driver, const QStringList& options) {
    static int made = 0;
    m_printer.printer =
        QStringLiteral("QuenbyOwn_%1_%2").arg(QCoreApplication::applicationPid()).arg(++made);
    m_printer.outputFile =
        QFileInfo(beside.outputFile).dir().filePath(m_printer.printer + QStringLiteral(".out"));
    // -E enables the queue and accepts jobs, -v sends output to the file, and -m picks the driver.
    QStringList args{QStringLiteral("-p"),
                     m_printer.printer,
                     QStringLiteral("-E"),
                     QStringLiteral("-v"),
                     QStringLiteral("file://") + m_printer.outputFile,
                     QStringLiteral("-m"),
                     QStringLiteral("drv:///sample.drv/") + driver};
    for (const QString& option : options) {
        args << QStringLiteral("-o") << option;
    }
    runCupsCommand(QStringLiteral("lpadmin"), args);
}

// Removes the queue before its output file, so the driver does not write the file again.
OwnQueue::~OwnQueue() {
    runCupsCommand(QStringLiteral("lpadmin"), {QStringLiteral("-x"), m_printer.printer});
    QFile::remove(m_printer.outputFile);
}

// An unset variable is kept as an empty value.
UseCupsServer::UseCupsServer(const QString& address)
    : m_previous(qgetenv("CUPS_SERVER")) {
    qputenv("CUPS_SERVER", address.toUtf8());
    cupsSetServer(nullptr); // read again from the environment
}

UseCupsServer::~UseCupsServer() {
    qputenv("CUPS_SERVER", m_previous);
    cupsSetServer(nullptr);
}

SilentPrintServer::SilentPrintServer(Kind kind) {
    // Binding to port 0 lets the system choose a free port, which getsockname reads back into
    // address.
    m_listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    // A backlog of 0 holds one connection that nobody takes; the next one
    // finds it full, and the system drops its request to connect.
    if (m_listener < 0 || ::bind(m_listener, reinterpret_cast<sockaddr*>(&address), size) != 0 ||
        ::listen(m_listener, kind == BacklogFull ? 0 : 64) != 0 ||
        ::getsockname(m_listener, reinterpret_cast<sockaddr*>(&address), &size) != 0) {
        ADD_FAILURE() << "cannot listen: " << std::strerror(errno);
        return;
    }
    if (kind == BacklogFull) {
        // Connects until one does not complete on its own at once; on the
        // loopback a connection that the backlog takes completes within
        // microseconds.
        bool full = false;
        // Gives up after 8 connections; each socket stays in m_waiting, queued, until the
        // destructor closes it.
        while (!full && m_waiting.size() < 8) {
            const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
            if (fd < 0) {
                break;
            }
            m_waiting.push_back(fd);
            // A connect that returns 0 took a backlog slot and the loop goes on. With EINPROGRESS,
            // poll waits 500 ms for the socket to become writable, and a result of 0 means the
            // backlog is full.
            if (::connect(fd, reinterpret_cast<sockaddr*>(&address), size) != 0 &&
                errno == EINPROGRESS) {
                pollfd connecting{fd, POLLOUT, 0};
                full = ::poll(&connecting, 1, 500) == 0;
            }
        }
        if (!full) {
            ADD_FAILURE() << "the backlog did not fill up";
            return;
        }
    }
    m_address = QStringLiteral("127.0.0.1:%1").arg(ntohs(address.sin_port));
    // Reached only when setup succeeded; the early returns leave m_address empty and the
    // environment untouched.
    m_use = std::make_unique<UseCupsServer>(m_address);
}

SilentPrintServer::~SilentPrintServer() {
    // The clients are pointed back before the sockets close.
    m_use.reset();
    for (int fd : m_waiting) {
        ::close(fd);
    }
    if (m_listener >= 0) {
        ::close(m_listener);
    }
}

// A spoolFree of 0 means the spool is not limited.
OwnCupsServer::OwnCupsServer()
    : OwnCupsServer(0) {}

OwnCupsServer::OwnCupsServer(qint64 spoolFree)
    : m_dir(std::make_unique<QTemporaryDir>()) {
    if (!m_dir->isValid()) {
        return;
    }
    // The server's spool folder, which test-servers leaves as it finds it.
    const QString spool = m_dir->filePath(QStringLiteral("cups/spool"));
    if (spoolFree > 0) {
        // Mounting needs the privilege to mount; the tmpfs is 8 MiB.
        if (!QDir().mkpath(spool) || ::mount("tmpfs", QFile::encodeName(spool).constData(), "tmpfs",
                                             MS_NOSUID | MS_NODEV, "size=8m") != 0) {
            ADD_FAILURE() << "cannot mount a spool: " << std::strerror(errno);
            return;
        }
        // Remembered so that the destructor unmounts it.
        m_spoolMount = QFile::encodeName(spool);
    }
    if (!runScript({QStringLiteral("start"), m_dir->path(), QStringLiteral("cups")})) {
        return;
    }
    if (spoolFree > 0) {
        // The filler is written only after the server starts, and its size is the free bytes minus
        // spoolFree. For example, with 8,000,000 bytes free and spoolFree 100000, the filler takes
        // 7,900,000 bytes and leaves 100000.
        struct statvfs disk {};
        QFile filler(spool + QStringLiteral("/filler"));
        if (::statvfs(m_spoolMount.constData(), &disk) != 0 || !filler.open(QIODevice::WriteOnly) ||
            filler.write(QByteArray(qint64(disk.f_bavail * disk.f_frsize) - spoolFree, '\0')) < 0) {
            ADD_FAILURE() << "cannot fill the spool";
            return;
        }
    }
    // The script writes lines of the form export NAME=VALUE; only the server address, the printer
    // and the PDF folder are taken from them.
    QFile env(m_dir->filePath(QStringLiteral("env.sh")));
    env.open(QIODevice::ReadOnly);
    QString address;
    const QRegularExpression line(QStringLiteral("^export (\\w+)=(.*)$"),
                                  QRegularExpression::MultilineOption);
    for (const auto& m : line.globalMatch(QString::fromUtf8(env.readAll()))) {
        if (m.captured(1) == QLatin1String("CUPS_SERVER")) {
            address = m.captured(2);
        } else if (m.captured(1) == QLatin1String("QUENBY_PRINTER")) {
            m_printer.printer = m.captured(2);
        } else if (m.captured(1) == QLatin1String("QUENBY_PDF_DIR")) {
            m_printer.pdfDir = m.captured(2);
        }
    }
    // The cupsd pid is kept for kill().
    QFile pid(m_dir->filePath(QStringLiteral("cups/cupsd.pid")));
    pid.open(QIODevice::ReadOnly);
    m_pid = QString::fromLatin1(pid.readAll()).trimmed();
    // started() becomes true only here, after every step above has succeeded.
    m_use = std::make_unique<UseCupsServer>(address);
}

OwnCupsServer::~OwnCupsServer() {
    m_use.reset();
    // Detached at once, gone once the server has let go of it, so that the
    // server's folder can be removed.
    if (!m_spoolMount.isEmpty()) {
        ::umount2(m_spoolMount.constData(), MNT_DETACH);
    }
    // Runs after the spool is detached; stopping also works after kill().
    runScript({QStringLiteral("stop"), m_dir->path()});
}

// SIGKILL gives the server no chance to clean up; the destructor still stops and removes its
// folder.
void OwnCupsServer::kill() {
    ::kill(m_pid.toInt(), SIGKILL);
}

} // namespace testsupport
