/*
 * Tests writeFileAtomically, which puts new contents into a temporary file beside the target and
 * then renames it over the target, so a failed write leaves the old contents and no temporary
 * file. Links are followed to their final target, and that target is replaced while each link
 * stays a link. The target keeps its permission bits through the replacement. A target whose owner
 * lacks the write bit is refused with EACCES, and failures come back in the optional error string
 * as the system's strerror text. The streaming overload hands a callback the temporary file as a
 * QIODevice and replaces the target only when the callback returns true and every write reached
 * the disk.
 */
#include "platform/atomicfile.h"
#include "testfiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <sys/resource.h>

using namespace plat;

namespace {

// Sorted by code points, whatever the locale.
QStringList filesIn(const QString& folder) {
    // QDir::Hidden is needed because temporary files are named with a leading dot, as the streamed
    // test's ".labels.pdf." prefix shows, and the leftover checks would otherwise miss them.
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
    // The mode is read back rather than taken from the call above, so each later comparison uses
    // the bits the file system really applied.
    const QFile::Permissions mode = QFile::permissions(target);
    struct Case {
        const char* what;
        QString link;
        QByteArray pointsTo; // as the link holds it
    };
    // The cases run in order, and the third depends on the first: c.json points at a.json, which
    // exists only once the first iteration has made it.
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
        // Each case writes its own description as the contents, so the read of the target below
        // shows that this write, not an earlier one, reached it.
        ASSERT_TRUE(writeFileAtomically(c.link, c.what, &error)) << c.what << error.toStdString();
        EXPECT_TRUE(QFileInfo(c.link).isSymLink()) << c.what;
        EXPECT_EQ(readFile(target), QByteArray(c.what));
        EXPECT_EQ(QFile::permissions(target), mode) << c.what;
    }
    // The temporary file went beside the target, and none is left anywhere.
    EXPECT_EQ(filesIn(dir.filePath(QStringLiteral("shared"))), QStringList{"Quenby.json"});
    // The program folder holds just the three links, so a temporary file made beside a link
    // instead of beside the resolved target would show up here.
    EXPECT_EQ(filesIn(dir.filePath(QStringLiteral("program"))),
              (QStringList{"a.json", "b.json", "c.json"}));

    // A link whose target does not exist yet makes the target.
    const QString dangling = dir.filePath(QStringLiteral("program/new.json"));
    ASSERT_EQ(::symlink("../shared/new.json", QFile::encodeName(dangling).constData()), 0);
    ASSERT_TRUE(writeFileAtomically(dangling, "new"));
    EXPECT_TRUE(QFileInfo(dangling).isSymLink());
    // The link's relative path is resolved from the link's own folder, program, which puts the new
    // file in shared.
    EXPECT_EQ(readFile(dir.filePath(QStringLiteral("shared/new.json"))), QByteArray("new"));

    // Links in a circle fail with the system's reason and write nothing.
    const QString loop = dir.filePath(QStringLiteral("program/loop.json"));
    ASSERT_EQ(::symlink("loop.json", QFile::encodeName(loop).constData()), 0);
    QString error;
    EXPECT_FALSE(writeFileAtomically(loop, "x", &error));
    // The expected text is the system's ELOOP message decoded from the local 8-bit encoding, so
    // the comparison holds whatever wording the locale gives.
    EXPECT_EQ(error, QString::fromLocal8Bit(std::strerror(ELOOP)));
    // The looping link is not replaced by a regular file holding the new contents.
    EXPECT_TRUE(QFileInfo(loop).isSymLink());
}

TEST(AtomicFile, AFileItsOwnerMadeReadOnlyIsNotReplaced) {
    // The owner's write bit decides, also for root, which the rename alone
    // would let replace anything.
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Quenby.config"));
    const QString link = dir.filePath(QStringLiteral("link.config"));
    ASSERT_EQ(::symlink("Quenby.config", QFile::encodeName(link).constData()), 0);
    // 0466 gives group and others write access but not the owner, which shows that only the
    // owner's bit counts; 0444 and 0400 differ just in who may read.
    for (const mode_t mode : {0444, 0466, 0400}) {
        // The previous iteration left a read-only file, so it is removed first and writeFile makes
        // a fresh one instead of opening the protected one.
        QFile::remove(path);
        writeFile(path, "[Db]\r\n");
        ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), mode), 0);
        // Each mode is tried both directly and through the link, so the check applies to the
        // resolved target and not to the link itself.
        for (const QString& target : {path, link}) {
            QString error;
            EXPECT_FALSE(writeFileAtomically(target, "new", &error)) << std::oct << mode;
            EXPECT_EQ(error, QString::fromLocal8Bit(std::strerror(EACCES)));
            EXPECT_EQ(readFile(path), QByteArray("[Db]\r\n"));
        }
    }
    // No refused attempt leaves a temporary file behind.
    EXPECT_EQ(filesIn(dir.path()), (QStringList{"Quenby.config", "link.config"}));

    // With the owner's write bit back, as 0644, the same kind of call succeeds.
    ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), 0644), 0);
    EXPECT_TRUE(writeFileAtomically(path, "new"));
    EXPECT_EQ(readFile(path), QByteArray("new"));
}

TEST(AtomicFile, AStreamedFileGoesIntoItsTemporaryFileAsItIsMade) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("labels.pdf"));
    writeFile(path, "old");
    const QByteArray chunk(100 * 1024, 'x');
    QString error;
    ASSERT_TRUE(writeFileAtomically(
        path,
        [&](QIODevice& file) {
            for (int i = 0; i < 3; ++i) {
                EXPECT_EQ(file.write(chunk), chunk.size());
            }
            // Most of it is on disk already, beside the target, which is untouched.
            const QStringList files = filesIn(dir.path());
            // Exactly two entries: the untouched target and one temporary file.
            EXPECT_EQ(files.size(), 2);
            EXPECT_TRUE(files.contains(QStringLiteral("labels.pdf")));
            for (const QString& name : files) {
                if (name.startsWith(QLatin1String(".labels.pdf."))) {
                    // At least 200 KiB of the 300 KiB written must already be in the temporary
                    // file; this leaves room for the last chunk to still sit in a buffer.
                    EXPECT_GE(QFileInfo(dir.filePath(name)).size(), 2 * chunk.size());
                }
            }
            EXPECT_EQ(readFile(path), QByteArray("old"));
            // The callback's return value decides the outcome, and here it is true only if the
            // final three bytes were accepted.
            return file.write("end") == 3;
        },
        &error))
        << error.toStdString();
    EXPECT_EQ(readFile(path), chunk + chunk + chunk + "end");
    // After the rename, only the target remains.
    EXPECT_EQ(filesIn(dir.path()), QStringList{"labels.pdf"});
}

TEST(AtomicFile, AStreamedFileThatFailsLeavesTheOldOne) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("labels.pdf"));
    writeFile(path, "old");
    const QByteArray chunk(100 * 1024, 'x');
    // Run after each failure below: the old contents must remain and no temporary file may be
    // left.
    const auto unchanged = [&] {
        EXPECT_EQ(readFile(path), QByteArray("old"));
        EXPECT_EQ(filesIn(dir.path()), QStringList{"labels.pdf"});
    };

    // The writer fails with an exception: it passes on.
    EXPECT_THROW(writeFileAtomically(path,
                                     [&](QIODevice& file) -> bool {
                                         file.write(chunk);
                                         // The exception passes out of writeFileAtomically, and
                                         // the temporary file already holding the chunk is gone
                                         // afterwards.
                                         throw std::runtime_error("drawing failed");
                                     }),
                 std::runtime_error);
    unchanged();

    // The writer gives up.
    QString error;
    // write returns the chunk size on success, so this callback returns false, and the failure is
    // reported as ECANCELED.
    EXPECT_FALSE(writeFileAtomically(
        path, [&](QIODevice& file) { return file.write(chunk) < 0; }, &error));
    EXPECT_EQ(error, QString::fromLocal8Bit(std::strerror(ECANCELED)));
    unchanged();

    // The disk takes no more (a file size limit), although the writer
    // does not look at what its writes return.
    rlimit old{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &old), 0);
    rlimit limited = old;
    // A 150 KiB soft file-size limit lets the first 100 KiB chunk through but not all of the
    // second, so the writes fail part way while the callback still returns true.
    limited.rlim_cur = 150 * 1024;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &limited), 0);
    const bool written = writeFileAtomically(
        path,
        [&](QIODevice& file) {
            for (int i = 0; i < 3; ++i) {
                file.write(chunk);
            }
            return true;
        },
        &error);
    ::setrlimit(RLIMIT_FSIZE, &old);
    EXPECT_FALSE(written);
    // The failed writes are noticed by writeFileAtomically itself, which reports them as EFBIG.
    EXPECT_EQ(error, QString::fromLocal8Bit(std::strerror(EFBIG)));
    unchanged();
}
