#include "platform/atomicfile.h"
#include "testfiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>

using namespace plat;

namespace {

// Sorted by code points, whatever the locale.
QStringList filesIn(const QString& folder) {
    QStringList files = QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System);
    files.sort();
    return files;
}

} // namespace

TEST(AtomicFile, SavingOverALinkWritesItsTargetAndKeepsTheLink) {
    QTemporaryDir dir;
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("shared")));
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("program")));
    const QString target = dir.filePath(QStringLiteral("shared/Quenby.json"));
    writeFile(target, "old");
    QFile::setPermissions(target, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadOther);
    const QFile::Permissions mode = QFile::permissions(target);
    struct Case {
        const char* what;
        QString link;
        QByteArray pointsTo; // as the link holds it
    };
    const Case cases[] = {
        {"relative link into another folder", dir.filePath(QStringLiteral("program/a.json")),
         "../shared/Quenby.json"},
        {"absolute link", dir.filePath(QStringLiteral("program/b.json")),
         QFile::encodeName(target)},
        {"link to a link", dir.filePath(QStringLiteral("program/c.json")), "a.json"},
    };
    for (const Case& c : cases) {
        ASSERT_EQ(::symlink(c.pointsTo.constData(), QFile::encodeName(c.link).constData()), 0);
        QString error;
        ASSERT_TRUE(writeFileAtomically(c.link, c.what, &error)) << c.what << error.toStdString();
        EXPECT_TRUE(QFileInfo(c.link).isSymLink()) << c.what;
        EXPECT_EQ(readFile(target), QByteArray(c.what));
        EXPECT_EQ(QFile::permissions(target), mode) << c.what;
    }
    // The temporary file went beside the target, and none is left anywhere.
    EXPECT_EQ(filesIn(dir.filePath(QStringLiteral("shared"))), QStringList{"Quenby.json"});
    EXPECT_EQ(filesIn(dir.filePath(QStringLiteral("program"))),
              (QStringList{"a.json", "b.json", "c.json"}));

    // A link whose target does not exist yet makes the target.
    const QString dangling = dir.filePath(QStringLiteral("program/new.json"));
    ASSERT_EQ(::symlink("../shared/new.json", QFile::encodeName(dangling).constData()), 0);
    ASSERT_TRUE(writeFileAtomically(dangling, "new"));
    EXPECT_TRUE(QFileInfo(dangling).isSymLink());
    EXPECT_EQ(readFile(dir.filePath(QStringLiteral("shared/new.json"))), QByteArray("new"));

    // Links in a circle fail with the system's reason and write nothing.
    const QString loop = dir.filePath(QStringLiteral("program/loop.json"));
    ASSERT_EQ(::symlink("loop.json", QFile::encodeName(loop).constData()), 0);
    QString error;
    EXPECT_FALSE(writeFileAtomically(loop, "x", &error));
    EXPECT_EQ(error, QString::fromLocal8Bit(std::strerror(ELOOP)));
    EXPECT_TRUE(QFileInfo(loop).isSymLink());
}

TEST(AtomicFile, AFileItsOwnerMadeReadOnlyIsNotReplaced) {
    // The owner's write bit decides, also for root, which the rename alone
    // would let replace anything.
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Quenby.config"));
    const QString link = dir.filePath(QStringLiteral("link.config"));
    ASSERT_EQ(::symlink("Quenby.config", QFile::encodeName(link).constData()), 0);
    for (const mode_t mode : {0444, 0466, 0400}) {
        QFile::remove(path);
        writeFile(path, "[Db]\r\n");
        ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), mode), 0);
        for (const QString& target : {path, link}) {
            QString error;
            EXPECT_FALSE(writeFileAtomically(target, "new", &error)) << std::oct << mode;
            EXPECT_EQ(error, QString::fromLocal8Bit(std::strerror(EACCES)));
            EXPECT_EQ(readFile(path), QByteArray("[Db]\r\n"));
        }
    }
    EXPECT_EQ(filesIn(dir.path()), (QStringList{"Quenby.config", "link.config"}));

    ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), 0644), 0);
    EXPECT_TRUE(writeFileAtomically(path, "new"));
    EXPECT_EQ(readFile(path), QByteArray("new"));
}
