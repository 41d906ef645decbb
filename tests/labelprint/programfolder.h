#pragma once

#include "platform/programpath.h"

#include <QDir>
#include <QFile>
#include <QString>

#include <gtest/gtest.h>

// The test program's folder stands in for the program's: the print library
// and the default label template from the build's output folder are put
// beside it, and the list file and the copies that a save keeps of an
// unreadable one are removed before and after each case.
class ProgramFolderTest : public ::testing::Test {
protected:
    void SetUp() override {
        QFile::remove(libraryPath());
        ASSERT_TRUE(QFile::link(QStringLiteral(QUENBY_OUTPUT_DIR "/libDrossel.so"), libraryPath()));
        QFile::remove(templatePath());
        ASSERT_TRUE(QFile::copy(QStringLiteral(QUENBY_OUTPUT_DIR "/Quenby.fr3"), templatePath()));
        removeListFiles();
    }
    void TearDown() override {
        removeListFiles();
        QFile::remove(libraryPath());
        QFile::remove(templatePath());
    }

    static QString inProgramDir(const char* name) {
        return plat::programDir() + QLatin1Char('/') + QString::fromUtf8(name);
    }
    static QString libraryPath() { return inProgramDir("libDrossel.so"); }
    static QString templatePath() { return inProgramDir("Quenby.fr3"); }
    static QString listPath() { return inProgramDir("Quenby.json"); }

    static void removeListFiles() {
        QFile::remove(listPath());
        QDir folder(plat::programDir());
        for (const QString& copy : folder.entryList({QStringLiteral("Quenby.json*.bak")})) {
            folder.remove(copy);
        }
    }
};
