/*
 * Reads each test server's settings from QUENBY_* environment variables, with each getter giving
 * nothing when its key variable is empty. It also wraps the command-line tools the tests use
 * against those servers: psql for PostgreSQL, lpstat to see a CUPS queue drained, and pdftotext
 * and pdfinfo for printed PDFs. When a tool fails, ADD_FAILURE records a test failure and empty
 * output is returned, so the test goes on with an empty value instead of stopping. The wait
 * functions poll every 100 ms until their deadline.
 */
#include "testservers.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QThread>

namespace testsupport {
namespace {

QString env(const char* name) {
    return qEnvironmentVariable(name);
}

// Times out, crashes and nonzero exits all fail the test and return empty; otherwise it returns
// standard output as UTF-8.
QString run(const QString& program, const QStringList& args, int timeoutMs = 60000) {
    QProcess process;
    process.start(program, args);
    if (!process.waitForFinished(timeoutMs) || process.exitStatus() != QProcess::NormalExit ||
        process.exitCode() != 0) {
        ADD_FAILURE() << program.toStdString()
                      << " failed: " << process.readAllStandardError().toStdString();
        return {};
    }
    return QString::fromUtf8(process.readAllStandardOutput());
}

} // namespace

bool serversRequired() {
    // Only the exact value 1 makes missing servers a failure.
    return env("QUENBY_REQUIRE_SERVERS") == QLatin1String("1");
}

std::optional<PgServer> pgServer() {
    // Only the port decides whether the server is there; the other variables may still be empty.
    if (env("QUENBY_PG_PORT").isEmpty()) {
        return std::nullopt;
    }
    return PgServer{env("QUENBY_PG_HOST"),     env("QUENBY_PG_PORT").toInt(), env("QUENBY_PG_USER"),
                    env("QUENBY_PG_PASSWORD"), env("QUENBY_PG_DATABASE"),     env("QUENBY_PG_BIN"),
                    env("QUENBY_PG_DATA")};
}

std::optional<MySqlServer> mySqlServer() {
    if (env("QUENBY_MYSQL_PORT").isEmpty()) {
        return std::nullopt;
    }
    return MySqlServer{env("QUENBY_MYSQL_HOST"), env("QUENBY_MYSQL_PORT").toInt(),
                       env("QUENBY_MYSQL_USER"), env("QUENBY_MYSQL_PASSWORD"),
                       env("QUENBY_MYSQL_DATABASE")};
}

std::optional<FirebirdServer> firebirdServer() {
    // For Firebird the database file decides, since there is no port.
    if (env("QUENBY_FB_DATABASE").isEmpty()) {
        return std::nullopt;
    }
    return FirebirdServer{env("QUENBY_FB_DATABASE"), env("QUENBY_FB_USER")};
}

std::optional<PrintServer> printServer() {
    if (env("QUENBY_PRINTER").isEmpty()) {
        return std::nullopt;
    }
    return PrintServer{env("QUENBY_PRINTER"), env("QUENBY_PDF_DIR")};
}

std::optional<LabelPrinter> zplPrinter() {
    if (env("QUENBY_ZPL_PRINTER").isEmpty()) {
        return std::nullopt;
    }
    return LabelPrinter{env("QUENBY_ZPL_PRINTER"), env("QUENBY_ZPL_FILE")};
}

std::optional<LabelPrinter> eplPrinter() {
    if (env("QUENBY_EPL_PRINTER").isEmpty()) {
        return std::nullopt;
    }
    return LabelPrinter{env("QUENBY_EPL_PRINTER"), env("QUENBY_EPL_FILE")};
}

QString sourceDir() {
    // Fixed when the test sources are compiled, from the QUENBY_SOURCE_DIR define.
    return QStringLiteral(QUENBY_SOURCE_DIR);
}

QString runPsql(const PgServer& server, const QString& database, const QString& sql) {
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // The password is passed through the environment, so it never appears on the command line.
    environment.insert(QStringLiteral("PGPASSWORD"), server.password);
    process.setProcessEnvironment(environment);
    // -X skips psqlrc, -A and -t print bare unaligned rows, and ON_ERROR_STOP=1 makes a failing
    // statement end psql with a nonzero exit.
    process.start(server.bin + QStringLiteral("/psql"),
                  {QStringLiteral("-h"), server.host, QStringLiteral("-p"),
                   QString::number(server.port), QStringLiteral("-U"), server.user,
                   QStringLiteral("-d"), database, QStringLiteral("-X"), QStringLiteral("-q"),
                   QStringLiteral("-A"), QStringLiteral("-t"), QStringLiteral("-v"),
                   QStringLiteral("ON_ERROR_STOP=1"), QStringLiteral("-c"), sql});
    if (!process.waitForFinished(120000) || process.exitCode() != 0) {
        ADD_FAILURE() << "psql failed: " << process.readAllStandardError().toStdString();
        return {};
    }
    // Trimmed, so a query for a single value returns just that value with no newline.
    return QString::fromUtf8(process.readAllStandardOutput()).trimmed();
}

QStringList pdfFiles(const PrintServer& server) {
    QStringList files;
    for (const QFileInfo& info :
         QDir(server.pdfDir).entryInfoList({QStringLiteral("*.pdf")}, QDir::Files)) {
        files << info.absoluteFilePath();
    }
    return files;
}

QString waitForNewPdf(const PrintServer& server, const QStringList& before, int timeoutMs) {
    QDeadlineTimer deadline(timeoutMs);
    while (!deadline.hasExpired()) {
        // cups-pdf writes the file under its final name; the job is done when
        // the printer has no job left.
        for (const QString& file : pdfFiles(server)) {
            // Files that existed before the job are ignored.
            if (before.contains(file)) {
                continue;
            }
            QProcess lpstat;
            // lpstat -o lists the printer's pending jobs; empty output means none are left.
            lpstat.start(QStringLiteral("lpstat"), {QStringLiteral("-o"), server.printer});
            lpstat.waitForFinished(10000);
            if (lpstat.readAllStandardOutput().trimmed().isEmpty()) {
                return file;
            }
        }
        QThread::msleep(100);
    }
    return {};
}

void clearLabelOutput(const LabelPrinter& printer) {
    // Removing a file that is already absent is harmless, so this can run before the first job.
    QFile::remove(printer.outputFile);
}

QByteArray waitForLabelOutput(const LabelPrinter& printer, int timeoutMs) {
    QDeadlineTimer deadline(timeoutMs);
    while (!deadline.hasExpired()) {
        // The file device writes the driver's output as the job runs; it is
        // whole when the queue is empty.
        if (QFileInfo::exists(printer.outputFile) &&
            run(QStringLiteral("lpstat"), {QStringLiteral("-o"), printer.printer})
                .trimmed()
                .isEmpty()) {
            QFile file(printer.outputFile);
            // A file that cannot be opened yet is tried again until the deadline.
            if (file.open(QIODevice::ReadOnly)) {
                return file.readAll();
            }
        }
        QThread::msleep(100);
    }
    return {};
}

QString pdfText(const QString& pdfPath) {
    // -layout keeps columns in place, and "-" sends the text to standard output.
    return run(QStringLiteral("pdftotext"),
               {QStringLiteral("-layout"), pdfPath, QStringLiteral("-")});
}

int pdfPageCount(const QString& pdfPath) {
    const QString info = run(QStringLiteral("pdfinfo"), {pdfPath});
    for (const QString& line : info.split(QLatin1Char('\n'))) {
        // Parses pdfinfo's "Pages:" line; -1 when there is none, including when pdfinfo failed.
        if (line.startsWith(QLatin1String("Pages:"))) {
            return line.mid(6).trimmed().toInt();
        }
    }
    return -1;
}

} // namespace testsupport
