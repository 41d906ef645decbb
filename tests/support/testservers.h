#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

#include <optional>

// Access to the servers that scripts/test-servers starts. A test that needs a
// server is skipped when its variables are missing, and fails instead when
// QUENBY_REQUIRE_SERVERS=1 (as in CI), so that no server test passes unseen.
namespace testsupport {

struct PgServer {
    QString host;
    int port = 0;
    QString user;
    QString password;
    QString database;
    QString bin;  // folder of pg_ctl, psql ...
    QString data; // the cluster's data folder
};

struct MySqlServer {
    QString host;
    int port = 0;
    QString user;
    QString password;
    QString database;
};

// Firebird runs embedded in the test process: no server process, a template
// database file that each test copies (an embedded engine holds its file
// exclusively).
struct FirebirdServer {
    QString database; // the template database file
    QString user;
};

struct PrintServer {
    QString printer; // the cups-pdf printer's name
    QString pdfDir;  // where its jobs land as PDF files
};

// A thermal label printer queue with CUPS's own label driver, at 203 dpi:
// the driver's output (the printer language) of the last job lands in a file.
struct LabelPrinter {
    QString printer;
    QString outputFile;
};

std::optional<PgServer> pgServer();
std::optional<MySqlServer> mySqlServer();
std::optional<FirebirdServer> firebirdServer();
std::optional<PrintServer> printServer();
std::optional<LabelPrinter> zplPrinter();
std::optional<LabelPrinter> eplPrinter();
bool serversRequired();

// The source tree, for fixtures.
QString sourceDir();

// Runs psql against the test server's given database; returns its output and
// fails the test when psql fails.
QString runPsql(const PgServer& server, const QString& database, const QString& sql);

// PDF files in the printer's folder, and the one new file (beside `before`)
// once its job has finished; empty after the time-out.
QStringList pdfFiles(const PrintServer& server);
QString waitForNewPdf(const PrintServer& server, const QStringList& before, int timeoutMs = 60000);
QString pdfText(const QString& pdfPath);
int pdfPageCount(const QString& pdfPath);

// Removes the label printer's output, so that what lands there next comes
// from the next job.
void clearLabelOutput(const LabelPrinter& printer);
// The label printer's output once its queue holds no job any more; empty
// after the time-out.
QByteArray waitForLabelOutput(const LabelPrinter& printer, int timeoutMs = 60000);

} // namespace testsupport

#define QUENBY_NEED_SERVER(var, getter)                                                            \
    auto var = testsupport::getter();                                                              \
    if (!var) {                                                                                    \
        if (testsupport::serversRequired()) {                                                      \
            FAIL() << "test server missing: run the tests through scripts/test";                   \
        }                                                                                          \
        GTEST_SKIP() << "test server missing: run the tests through scripts/test";                 \
    }

#define QUENBY_NEED_PG(var) QUENBY_NEED_SERVER(var, pgServer)
#define QUENBY_NEED_MYSQL(var) QUENBY_NEED_SERVER(var, mySqlServer)
#define QUENBY_NEED_FIREBIRD(var) QUENBY_NEED_SERVER(var, firebirdServer)
#define QUENBY_NEED_PRINTER(var) QUENBY_NEED_SERVER(var, printServer)
#define QUENBY_NEED_ZPL_PRINTER(var) QUENBY_NEED_SERVER(var, zplPrinter)
#define QUENBY_NEED_EPL_PRINTER(var) QUENBY_NEED_SERVER(var, eplPrinter)
