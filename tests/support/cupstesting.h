#pragma once

#include "testservers.h"

#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

class QTemporaryDir;

// The print server's side of the tests' print jobs, and print servers of a
// test's own.
namespace testsupport {

struct PrintJobInfo {
    int id = 0;
    QString name;
    QString media;
    int copies = 0;
    int state = 0; // ipp_jstate_t: 3 pending ... 7 canceled, 8 aborted, 9 completed
};

// Every job the queue has had on the current print server, oldest first.
std::vector<PrintJobInfo> printJobs(const QString& printer);

// Runs a CUPS administration command (lpadmin, cupsreject ...) against the
// current print server; fails the test when it fails.
void runCupsCommand(const QString& program, const QStringList& args);

// Points the process's print clients (and the commands it starts) at the
// given server for its lifetime.
class UseCupsServer {
public:
    explicit UseCupsServer(const QString& address);
    ~UseCupsServer();
    UseCupsServer(const UseCupsServer&) = delete;
    UseCupsServer& operator=(const UseCupsServer&) = delete;

private:
    QByteArray m_previous;
};

// A print queue of the test's own on the test servers' print server, with a
// driver that CUPS ships (drv:///sample.drv/NAME) and options saved as the
// queue's defaults (lpadmin -o NAME=VALUE, as a shop sets up its printer),
// writing the driver's output to a file beside the label printer's; removed
// when destroyed.
class OwnQueue {
public:
    OwnQueue(const LabelPrinter& beside, const QString& driver, const QStringList& options = {});
    ~OwnQueue();
    OwnQueue(const OwnQueue&) = delete;
    OwnQueue& operator=(const OwnQueue&) = delete;

    const LabelPrinter& printer() const { return m_printer; }

private:
    LabelPrinter m_printer;
};

// A print server at 127.0.0.1 that never answers, in one of two ways: it
// takes connections (the system does that for it) and reads nothing, or its
// queue of connections waiting to be taken is full, so that a new connection
// never completes. Points the process's print clients at itself.
class SilentPrintServer {
public:
    enum Kind { NeverAnswers, BacklogFull };

    explicit SilentPrintServer(Kind kind);
    ~SilentPrintServer();
    SilentPrintServer(const SilentPrintServer&) = delete;
    SilentPrintServer& operator=(const SilentPrintServer&) = delete;

    // host:port, as the print library's messages name the server; empty
    // when it could not be set up (the test has failed then).
    const QString& address() const { return m_address; }

private:
    int m_listener = -1;
    std::vector<int> m_waiting; // the connections that fill the backlog
    QString m_address;
    std::unique_ptr<UseCupsServer> m_use;
};

// A CUPS server with a PDF printer that only this test uses, started with
// scripts/test-servers, the process's print clients pointed at it; it may be
// reconfigured or killed. Stopped and removed when destroyed.
class OwnCupsServer {
public:
    OwnCupsServer();
    // With its spool (where the server keeps the documents of its jobs) on a
    // file system of its own that has only that many bytes free once the
    // server runs: a larger job fills it.
    explicit OwnCupsServer(qint64 spoolFree);
    ~OwnCupsServer();
    OwnCupsServer(const OwnCupsServer&) = delete;
    OwnCupsServer& operator=(const OwnCupsServer&) = delete;

    bool started() const { return m_use != nullptr; }
    const PrintServer& printer() const { return m_printer; }
    // Kills the server at once, as a crash or a power cut would.
    void kill();

private:
    std::unique_ptr<QTemporaryDir> m_dir;
    QByteArray m_spoolMount;
    PrintServer m_printer;
    QString m_pid;
    std::unique_ptr<UseCupsServer> m_use;
};

} // namespace testsupport
