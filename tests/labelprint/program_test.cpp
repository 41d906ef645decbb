// The program as the operator starts it, in a folder of its own.
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

TEST(Program, AFileSizeLimitFailsItsWritesButDoesNotEndIt) {
    QTemporaryDir dir;
    for (const char* name : {"Quenby", "libDrossel.so", "Quenby.fr3"}) {
        ASSERT_TRUE(QFile::copy(QStringLiteral(QUENBY_OUTPUT_DIR "/") + QLatin1String(name),
                                dir.filePath(QLatin1String(name))));
    }
    // No file may grow at all: the first log line already hits the limit.
    QProcess program;
    program.setWorkingDirectory(dir.path());
    program.start(QStringLiteral("prlimit"),
                  {QStringLiteral("--fsize=0"), dir.filePath(QStringLiteral("Quenby"))});
    ASSERT_TRUE(program.waitForStarted());
    EXPECT_FALSE(program.waitForFinished(5000))
        << "the program ended: exit status " << program.exitStatus() << ", code "
        << program.exitCode() << "\n"
        << program.readAllStandardError().toStdString();
    program.kill();
    program.waitForFinished();
}
