/*
 * Tests how SharedLibrary searches for a library. A bare file name is looked for in the program's
 * folder first, then in the system's library search, and never in the current folder. Names with a
 * path, empty names and missing files fail with an error string.
 */
#include "platform/programpath.h"
#include "platform/sharedlibrary.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace plat;

TEST(SharedLibrary, LoadsFromTheProgramFolderFirst) {
    SharedLibrary lib;
    ASSERT_TRUE(lib.load(QStringLiteral("libquenby_test_plugin.so")))
        << lib.errorString().toStdString();
    EXPECT_EQ(lib.loadedFrom(), programDir() + QStringLiteral("/libquenby_test_plugin.so"));
    auto answer = reinterpret_cast<int (*)()>(lib.resolve("quenby_test_plugin_answer"));
    ASSERT_NE(answer, nullptr);
    EXPECT_EQ(answer(), 42);
    EXPECT_EQ(lib.resolve("no_such_export"), nullptr);
    // After unload, resolving a symbol that was found before gives null.
    lib.unload();
    EXPECT_FALSE(lib.isLoaded());
    EXPECT_EQ(lib.resolve("quenby_test_plugin_answer"), nullptr);
}

TEST(SharedLibrary, FallsBackToTheSystemSearch) {
    SharedLibrary lib;
    ASSERT_TRUE(lib.load(QStringLiteral("libz.so.1"))) << lib.errorString().toStdString();
    EXPECT_TRUE(lib.loadedFrom().endsWith(QStringLiteral("libz.so.1")));
    EXPECT_NE(lib.resolve("zlibVersion"), nullptr);
}

TEST(SharedLibrary, NeverLoadsFromTheCurrentFolder) {
    QTemporaryDir dir;
    // The plugin is copied under a name that exists only in the temporary current folder, so any
    // success could only come from there.
    ASSERT_TRUE(QFile::copy(programDir() + QStringLiteral("/libquenby_test_plugin.so"),
                            dir.filePath(QStringLiteral("libonly_in_cwd.so"))));
    const QString old = QDir::currentPath();
    QDir::setCurrent(dir.path());
    SharedLibrary lib;
    const bool loaded = lib.load(QStringLiteral("libonly_in_cwd.so"));
    // The current folder is restored before the checks.
    QDir::setCurrent(old);
    EXPECT_FALSE(loaded);
    EXPECT_TRUE(lib.errorString().contains(QStringLiteral("libonly_in_cwd.so")))
        << lib.errorString().toStdString();
}

TEST(SharedLibrary, RefusesPathsAndReportsMissingFiles) {
    SharedLibrary lib;
    EXPECT_FALSE(lib.load(QStringLiteral("./libquenby_test_plugin.so")));
    EXPECT_FALSE(lib.load(QString()));
    EXPECT_FALSE(lib.load(QStringLiteral("libquenby_missing.so")));
    EXPECT_FALSE(lib.errorString().isEmpty());
}
