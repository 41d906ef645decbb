/*
 * Tests the file logger end to end in a temporary folder: each test configures a TFileLogger,
 * drives it through Log calls and reads the files back with the logfiles helpers. TestClock hands
 * the logger a lambda that reads a mutable QDateTime, so tests can step across seconds and
 * midnight, which decide rotation names, daily file names and when cleanup runs. makeFile and
 * setLastWrite give entries chosen modification times for the age-based cleanup.
 * FilePermissionsApply makes folder permissions take effect even when the tests run as root.
 */
#include "framework/logger.h"
#include "logfiles.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <linux/capability.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

using namespace logfiles;

namespace {

const QString kPrefix = QStringLiteral("P");

// A clock the test moves by hand.
struct TestClock {
    QDateTime now;
    // The lambda captures this, so the clock must outlive every logger it is given to, and
    // assigning now changes what the logger sees on its next call.
    TLogClock function() {
        return [this] {
            return now;
        };
    }
};

// ASSERT_TRUE inside a void helper only returns from the helper, so the calling test keeps running
// after such a failure.
void makeFile(const QString& path, const QDateTime& lastWrite, const QByteArray& data = "x") {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << qPrintable(path);
    file.write(data);
    file.flush(); // a later flush would set the time of its write
    ASSERT_TRUE(file.setFileTime(lastWrite, QFileDevice::FileModificationTime)) << qPrintable(path);
}

// Also for folders, which QFile cannot open.
void setLastWrite(const QString& path, const QDateTime& lastWrite) {
    const qint64 ms = lastWrite.toMSecsSinceEpoch();
    // Both entries, access time and then modification time, get the same value split into seconds
    // and nanoseconds; for example 1500 ms gives {1, 500000000}.
    const timespec times[2] = {{ms / 1000, (ms % 1000) * 1'000'000},
                               {ms / 1000, (ms % 1000) * 1'000'000}};
    ASSERT_EQ(utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0), 0)
        << qPrintable(path);
}

void resizeFile(const QString& path, qint64 size) {
    ASSERT_TRUE(QFile::resize(path, size));
}

// Sorted by name so that comparisons with an expected QStringList do not depend on directory
// order, and hidden entries are left out because QDir::Hidden is not passed.
QStringList entries(const QString& folder) {
    return QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot, QDir::Name);
}

// While alive, the calling thread cannot write to a folder it lacks write
// permission on, even as root: the capabilities that override file
// permissions are dropped from its effective set (and restored afterwards).
class FilePermissionsApply {
public:
    FilePermissionsApply() {
        // Fills m_saved with the thread's two capability data words; if this fails nothing is
        // dropped and the destructor does nothing.
        if (syscall(SYS_capget, &m_header, m_saved) != 0) {
            return;
        }
        // Only element 0 is changed, because these three capability numbers are below 32; the
        // permitted set is kept so that the saved effective set can be restored.
        __user_cap_data_struct reduced[2] = {m_saved[0], m_saved[1]};
        reduced[0].effective &=
            ~((1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH) | (1u << CAP_FOWNER));
        // Recording success lets the destructor restore only what was actually changed.
        m_dropped = syscall(SYS_capset, &m_header, reduced) == 0;
    }
    ~FilePermissionsApply() {
        if (m_dropped) {
            syscall(SYS_capset, &m_header, m_saved);
        }
    }

private:
    // Pid 0 addresses the calling thread, which is why the effect is limited to that thread.
    __user_cap_header_struct m_header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct m_saved[2]{};
    bool m_dropped = false;
};

} // namespace

TEST(FileLogger, WritesTheFirstLinesOfARunInTheLineForm) {
    QTemporaryDir dir;
    const QString folder = dir.path() + QStringLiteral("/logs/Main/");
    TestClock clock{QDateTime(QDate(2020, 4, 8), QTime(15, 30, 12, 345))};
    {
        // The inner scope destroys the logger before the file is read, so the close banner is
        // already in the file.
        TFileLogger logger(1);
        logger.SetClock(clock.function());
        // The folder logs/Main/ does not exist yet, and the expected file shows that it is
        // created; the last argument 0 means no size limit.
        logger.SetConfig(TLogConfigRec::Create(folder, kPrefix, 3, 0));
        EXPECT_TRUE(logger.Initialized());
        logger.Log(logWARN, QStringLiteral("两行\n文本"));
        logger.Log(logINFO, QStringLiteral("%s=%d"), {QStringLiteral("n"), 5});
    }
    const QByteArray stamp = "LOG[2020-04-08 15:30:12.345-";
    // The cleanup result (0 files in a new folder) and the start banner come from SetConfig, then
    // the two messages, then the close banner from the destructor; the LF is written as is and %s
    // and %d are filled from the argument list.
    EXPECT_EQ(readAll(folder + QStringLiteral("P-20200408.log")),
              stamp + "logINFO]: 清理[7]天以前的日志成功,共[0]个文件\r\n" + stamp +
                  "logINFO]: ----------日志启动----------\r\n" + stamp +
                  "logWARN]: 两行\n文本\r\n" + stamp + "logINFO]: n=5\r\n" + stamp +
                  "logINFO]: ----------日志关闭----------\r\n");
}

TEST(FileLogger, WritesLevelsUpToTheConfiguredOneAndCleansUpWhateverTheLevel) {
    // Thirty days old, well past the cleanup age, so every run that cleans up deletes it.
    const QDateTime longAgo = QDateTime::currentDateTime().addDays(-30);
    for (int configured : {-1, 2, 3, 6}) {
        SCOPED_TRACE(configured);
        QTemporaryDir dir;
        const QString folder = dir.path() + QLatin1Char('/');
        makeFile(folder + QStringLiteral("P-20000101.log"), longAgo);
        {
            TFileLogger logger(1);
            logger.SetConfig(TLogConfigRec::Create(folder, kPrefix, configured, 0));
            for (int level = logFATAL; level <= logALL; ++level) {
                // Each level logs its own name, so the expected texts can be built again from
                // LogLevelName.
                logger.Log(TLogLevel(level), LogLevelName(TLogLevel(level)));
            }
        }
        QStringList expected;
        // The cleanup and banner lines appear only when the configured level reaches logINFO,
        // while the loop below caps the configured value at logALL.
        if (configured >= logINFO) {
            expected << cleanupLine(1) << kStartBanner;
        }
        for (int level = logFATAL; level <= std::min(configured, int(logALL)); ++level) {
            expected << LogLevelName(TLogLevel(level));
        }
        if (configured >= logINFO) {
            expected << kCloseBanner;
        }
        const QString today = dailyName(folder, kPrefix, QDate::currentDate());
        EXPECT_EQ(textsOf(today), expected);
        // The old file goes at every level; a level below every line makes no file.
        EXPECT_EQ(entries(folder),
                  configured < 0 ? QStringList() : QStringList{QFileInfo(today).fileName()});
    }
}

TEST(FileLogger, RejectsUseBeforeConfigurationAndIncompleteConfigurations) {
    TFileLogger logger(1);
    // Returns the EFWLoggerException message, or a marker text when the call returns normally; any
    // other exception propagates.
    const auto messageOf = [](auto&& call) {
        try {
            call();
        } catch (const EFWLoggerException& e) {
            return e.message();
        }
        return QStringLiteral("no EFWLoggerException");
    };
    EXPECT_EQ(messageOf([&] { logger.Log(logINFO, QStringLiteral("x")); }),
              QStringLiteral("日志模块未初始化"));
    // Formatting comes first, configured or not.
    EXPECT_THROW(logger.Log(logINFO, QStringLiteral("%d"), {"text"}), plat::Exception);

    struct Case {
        QString path;
        QString prefix;
        QString message;
    };
    const Case cases[] = {
        {QString(), QString(), QStringLiteral("日志文件路径未设置")},
        {QString(), kPrefix, QStringLiteral("日志文件路径未设置")},
        {QStringLiteral("/tmp/"), QString(), QStringLiteral("日志文件前缀未设置")},
    };
    // A rejected SetConfig still stores the config, as GetConfig shows, yet leaves the logger
    // uninitialized; the path is checked before the prefix, so the case with both empty reports
    // the path.
    for (const Case& c : cases) {
        const TLogConfigRec config = TLogConfigRec::Create(c.path, c.prefix, 6, 1);
        EXPECT_EQ(messageOf([&] { logger.SetConfig(config); }), c.message);
        EXPECT_EQ(logger.GetConfig().rLogPath, c.path);
        EXPECT_EQ(logger.GetConfig().rLogPrix, c.prefix);
        EXPECT_FALSE(logger.Initialized());
    }
}

TEST(FileLogger, RotatesPastTheLimitAndNeverReplacesARotatedFile) {
    QTemporaryDir dir;
    const QString folder = dir.path() + QLatin1Char('/');
    TestClock clock{QDateTime(QDate::currentDate(), QTime(15, 30, 12))};
    const QString day = QDate::currentDate().toString(QStringLiteral("yyyyMMdd"));
    const QString current = folder + QStringLiteral("P-%1.log").arg(day);
    const QString rotated1 = folder + QStringLiteral("P-%1[153012].log").arg(day);
    const QString rotated2 = folder + QStringLiteral("P-%1[153013].log").arg(day);
    // 1024 × 1024 bytes, the limit these checks treat as configured by the argument 1.
    constexpr qint64 kLimit = 1'048'576;

    TFileLogger logger(1);
    logger.SetClock(clock.function());
    logger.SetConfig(TLogConfigRec::Create(folder, kPrefix, 6, 1));

    // A file exactly at the limit is still appended to, and it is rotated only once it is past the
    // limit.
    resizeFile(current, kLimit);
    logger.Log(logINFO, QStringLiteral("at the limit"));
    EXPECT_FALSE(QFile::exists(rotated1));
    const qint64 firstSize = QFileInfo(current).size();
    EXPECT_GT(firstSize, kLimit);

    // The file is now past the limit, so before this write it is renamed with the clock's time in
    // brackets and the line starts a fresh file.
    logger.Log(logINFO, QStringLiteral("past the limit"));
    EXPECT_EQ(QFileInfo(rotated1).size(), firstSize);
    EXPECT_TRUE(readAll(rotated1).endsWith("at the limit\r\n"));
    EXPECT_EQ(textsOf(current), QStringList{QStringLiteral("past the limit")});

    // A second rotation within the same second finds the name taken: the
    // file is appended to and the first rotated file stays as it was.
    resizeFile(current, kLimit + 1);
    logger.Log(logINFO, QStringLiteral("same second"));
    EXPECT_EQ(QFileInfo(rotated1).size(), firstSize);
    EXPECT_TRUE(readAll(current).endsWith("same second\r\n"));
    EXPECT_GT(QFileInfo(current).size(), kLimit + 1);

    // One second later the time part names a free file, so the oversized file is rotated there.
    clock.now = clock.now.addSecs(1);
    logger.Log(logINFO, QStringLiteral("next second"));
    EXPECT_TRUE(readAll(rotated2).endsWith("same second\r\n"));
    EXPECT_EQ(textsOf(current), QStringList{QStringLiteral("next second")});
}

TEST(FileLogger, NeverRotatesWithoutALimit) {
    QTemporaryDir dir;
    const QString folder = dir.path() + QLatin1Char('/');
    TFileLogger logger(1);
    logger.SetConfig(TLogConfigRec::Create(folder, kPrefix, 6, 0));
    const QString current = dailyName(folder, kPrefix, QDate::currentDate());
    // Five times the 1 MiB size, yet with limit 0 no rotated file appears.
    resizeFile(current, 5 * 1'048'576);
    logger.Log(logINFO, QStringLiteral("a"));
    logger.Log(logINFO, QStringLiteral("b"));
    EXPECT_EQ(entries(folder), QStringList{QFileInfo(current).fileName()});
    EXPECT_TRUE(readAll(current).endsWith("]: b\r\n"));
}

TEST(FileLogger, StartsTheNextDaysFileAndCleansUpAgainAfterMidnight) {
    QTemporaryDir dir;
    const QString folder = dir.path() + QLatin1Char('/');
    const QDate today = QDate::currentDate();
    // One millisecond before midnight, so the next step crosses into the next day.
    TestClock clock{QDateTime(today, QTime(23, 59, 59, 999))};
    TFileLogger logger(1);
    logger.SetClock(clock.function());
    logger.SetConfig(TLogConfigRec::Create(folder, kPrefix, 6, 0));
    logger.Log(logINFO, QStringLiteral("before"));

    // Made after the first cleanup, so only the next day's cleanup can remove it.
    makeFile(folder + QStringLiteral("P-old.log"), clock.now.addDays(-10));
    clock.now = QDateTime(today.addDays(1), QTime(0, 0));
    logger.Log(logINFO, QStringLiteral("after"));

    // The old day's file has no closing banner, and the new file gets no start banner, only its
    // cleanup line.
    EXPECT_EQ(textsOf(dailyName(folder, kPrefix, today)),
              (QStringList{cleanupLine(0), kStartBanner, QStringLiteral("before")}));
    const QList<Line> next = readLines(dailyName(folder, kPrefix, today.addDays(1)));
    EXPECT_EQ(texts(next), (QStringList{cleanupLine(1), QStringLiteral("after")}));
    ASSERT_FALSE(next.isEmpty());
    // The cleanup line carries the time of the first call of the new day, exactly midnight.
    EXPECT_TRUE(next[0].stamp.endsWith(QLatin1String(" 00:00:00.000")));
    EXPECT_FALSE(QFile::exists(folder + QStringLiteral("P-old.log")));
}

TEST(FileLogger, CleanupDeletesOnlyOldLogFilesOfItsPrefixInItsFolder) {
    QTemporaryDir dir;
    const QString folder = dir.path() + QLatin1Char('/');
    const QDateTime now = QDateTime::currentDateTime();
    struct Entry {
        const char* name;
        QDateTime lastWrite;
        bool deleted;
    };
    // Seven days and 23 hours is kept and eight days deleted, a future time is deleted, the prefix
    // and extension match without regard to case, and PX- also counts as prefix P; five entries
    // are marked deleted.
    const Entry files[] = {
        {"P-eight-days.log", now.addDays(-8), true},
        {"P-seven-days-23-hours.log", now.addDays(-7).addSecs(-23 * 3600), false},
        {"P-20200101[120000].log", now.addDays(-30), true},
        {"p-letter-case.LOG", now.addDays(-30), true},
        {"PX-longer-prefix.log", now.addDays(-30), true},
        {"P-in-the-future.log", now.addDays(9), true},
        {"P-new.log", now, false},
        {"Q-other-prefix.log", now.addDays(-30), false},
        {"P-not-a-log.txt", now.addDays(-30), false},
    };
    for (const Entry& f : files) {
        makeFile(folder + QString::fromUtf8(f.name), f.lastWrite);
    }
    // A folder named like an old log and a log inside a subfolder both survive, so only files
    // directly in the folder are candidates.
    ASSERT_TRUE(QDir(folder).mkpath(QStringLiteral("P-folder.log")));
    ASSERT_TRUE(QDir(folder).mkpath(QStringLiteral("sub")));
    makeFile(folder + QStringLiteral("sub/P-in-subfolder.log"), now.addDays(-30));
    setLastWrite(folder + QStringLiteral("P-folder.log"), now.addDays(-30));

    TestClock clock{now};
    TFileLogger logger(1);
    logger.SetClock(clock.function());
    logger.SetConfig(TLogConfigRec::Create(folder, kPrefix, 6, 0));

    for (const Entry& f : files) {
        EXPECT_EQ(QFile::exists(folder + QString::fromUtf8(f.name)), !f.deleted) << f.name;
    }
    EXPECT_TRUE(QFileInfo(folder + QStringLiteral("P-folder.log")).isDir());
    EXPECT_TRUE(QFile::exists(folder + QStringLiteral("sub/P-in-subfolder.log")));
    // The first line's count must equal the five deleted entries.
    EXPECT_EQ(textsOf(dailyName(folder, kPrefix, now.date())).value(0), cleanupLine(5));
}

TEST(FileLogger, AFailedCleanupIsLoggedOnceAndTheLineStillWritten) {
    QTemporaryDir dir;
    const QString folder = dir.path() + QStringLiteral("/logs/");
    const QDate today = QDate::currentDate();
    TestClock clock{QDateTime(today, QTime(12, 0))};
    TFileLogger logger(1);
    logger.SetClock(clock.function());
    logger.SetConfig(TLogConfigRec::Create(folder, kPrefix, 6, 0));

    const QString old = folder + QStringLiteral("P-old.log");
    const QString tomorrow = dailyName(folder, kPrefix, today.addDays(1));
    makeFile(old, clock.now.addDays(-10));
    // Created while the folder is still writable, so that after the permission change the logger
    // can still open this existing file for appending.
    makeFile(tomorrow, clock.now, QByteArray());
    // Read and search only for the owner: deleting P-old.log inside the folder now fails, so the
    // next day's cleanup fails.
    ASSERT_TRUE(QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::ExeOwner));
    clock.now = clock.now.addDays(1);
    {
        // Without dropping these capabilities, root would delete the file anyway and the cleanup
        // would succeed.
        const FilePermissionsApply permissions;
        logger.Log(logINFO, QStringLiteral("after the failure"));
        logger.Log(logINFO, QStringLiteral("same day"));
    }
    // Write permission is restored so that the checks can run and QTemporaryDir can remove the
    // folder.
    ASSERT_TRUE(QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                  QFileDevice::ExeOwner));

    EXPECT_TRUE(QFile::exists(old));
    const QList<Line> lines = readLines(tomorrow);
    // The error line comes once, then both messages; the second Log on the same day does not run
    // the cleanup again.
    ASSERT_EQ(lines.size(), 3);
    EXPECT_EQ(lines[0].level, QStringLiteral("logERROR"));
    EXPECT_TRUE(
        lines[0].text.startsWith(QStringLiteral("清理日志失败[无法删除日志文件[%1]").arg(old)))
        << qPrintable(lines[0].text);
    EXPECT_EQ(lines[1].text, QStringLiteral("after the failure"));
    EXPECT_EQ(lines[2].text, QStringLiteral("same day"));
}

TEST(FileLogger, AFailureLineThatCannotBeWrittenReachesTheCaller) {
    QTemporaryDir dir;
    const QString folder = dir.path() + QStringLiteral("/logs/");
    const QDate today = QDate::currentDate();
    TestClock clock{QDateTime(today, QTime(12, 0))};
    // Held in a unique_ptr so that the destructor runs at a chosen moment, after the folder is
    // gone again.
    auto logger = std::make_unique<TFileLogger>(1);
    logger->SetClock(clock.function());
    logger->SetConfig(TLogConfigRec::Create(folder, kPrefix, 6, 0));

    // The folder goes away: the next day's clean-up cannot list it and its
    // failure line cannot open the next day's file.
    ASSERT_TRUE(QDir(folder).removeRecursively());
    clock.now = clock.now.addDays(1);
    try {
        logger->Log(logINFO, QStringLiteral("lost"));
        // Reached only if Log returns normally; the message checked in the catch is about opening
        // the log file, not the cleanup's own error.
        FAIL() << "no EFWLoggerException";
    } catch (const EFWLoggerException& e) {
        EXPECT_TRUE(e.message().startsWith(QStringLiteral("无法打开日志文件[")))
            << qPrintable(e.message());
    }

    // The file is opened again by the next line; the clean-up waits for the
    // next day.
    ASSERT_TRUE(QDir().mkpath(folder));
    logger->Log(logINFO, QStringLiteral("back"));
    // Only "back" is in the file: no cleanup line and no error line are written for this day.
    EXPECT_EQ(textsOf(dailyName(folder, kPrefix, today.addDays(1))),
              QStringList{QStringLiteral("back")});

    // A closing banner that cannot be written does not escape the destructor.
    ASSERT_TRUE(QDir(folder).removeRecursively());
    clock.now = clock.now.addDays(1);
    // Runs the destructor on a new day with no folder, and the test passes only if nothing escapes
    // it.
    logger.reset();
}
