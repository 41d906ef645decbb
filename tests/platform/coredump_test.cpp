/*
 * Checks forbidCoreDumps by crashing forked children with SIGQUIT inside a temporary folder. A
 * control child that crashes without calling it must dump core, otherwise the test is skipped.
 * After the folder is emptied, a child that calls forbidCoreDumps first must die on the same
 * signal with no core flag and leave no file.
 */
#include "platform/coredump.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <csignal>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// The wait status of a child that allows small core files, runs `prepare`
// and then ends on a signal whose default action dumps core.
int statusOfACrash(const QString& AFolder, void (*prepare)()) {
    const QByteArray folder = QFile::encodeName(AFolder);
    const pid_t child = ::fork();
    if (child == 0) {
        rlimit limit{};
        ::getrlimit(RLIMIT_CORE, &limit);
        // The soft core limit is raised to 1 MiB, capped by the hard limit, so the control child
        // can dump core even if the inherited soft limit is zero.
        limit.rlim_cur = std::min<rlim_t>(limit.rlim_max, 1 << 20);
        ::setrlimit(RLIMIT_CORE, &limit);
        // The child works in the test's folder so that a core written to the working directory
        // lands where the test looks; exit status 3 marks a failed change.
        if (::chdir(folder.constData()) != 0) {
            ::_exit(3);
        }
        prepare();
        ::signal(SIGQUIT, SIG_DFL);
        ::raise(SIGQUIT);
        ::_exit(4);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    return status;
}

} // namespace

TEST(CoreDumps, AProcessThatForbidsThemLeavesNoCoreWhenItCrashes) {
    QTemporaryDir dir;
    const int control = statusOfACrash(dir.path(), [] {});
    ASSERT_TRUE(WIFSIGNALED(control));
    if (!WCOREDUMP(control)) {
        GTEST_SKIP() << "this machine writes no core files at all";
    }
    // The control run's core is cleared away so that the emptiness check below concerns only the
    // second child.
    QDir(dir.path()).removeRecursively();
    ASSERT_TRUE(QDir().mkpath(dir.path()));

    const int status = statusOfACrash(dir.path(), [] { plat::forbidCoreDumps(); });
    ASSERT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(WTERMSIG(status), SIGQUIT);
    EXPECT_FALSE(WCOREDUMP(status));
    EXPECT_TRUE(QDir(dir.path()).isEmpty());
}
