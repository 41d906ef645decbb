/*
 * Writes one thread's text log to one file per local day, named after the configured folder,
 * prefix and date. Each Log call takes the recursive lock and first runs the once-a-day clean-up.
 * The clean-up deletes the prefix's .log files last written more than seven whole days away and
 * reports its result through Log again. Log then drops lines above the configured level, makes
 * sure the day's file is open and appends one UTF-8 line. A file past the size limit is renamed
 * aside under a time-stamped name and a new one is opened. SetConfig must come before any Log, and
 * the clock can be replaced.
 */
#include "logger.h"

#include <QDir>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr qint64 kMsecsPerDay = 86'400'000;

QString systemError(int error) {
    return QString::fromLocal8Bit(std::strerror(error));
}

// Moves a file aside without ever replacing an existing file, so that a
// second rotation within one second cannot overwrite the first rotated log.
bool moveFileNoReplace(const QString& from, const QString& to) {
    const QByteArray source = QFile::encodeName(from);
    const QByteArray target = QFile::encodeName(to);
    // RENAME_NOREPLACE fails with EEXIST on a taken target; only EINVAL or ENOSYS, meaning the
    // flag is unsupported, fall through to the link below.
    if (renameat2(AT_FDCWD, source.constData(), AT_FDCWD, target.constData(), RENAME_NOREPLACE) ==
        0) {
        return true;
    }
    if (errno != EINVAL && errno != ENOSYS) {
        return false;
    }
    // A file system without the no-replace rename: a link fails on a taken name.
    if (link(source.constData(), target.constData()) != 0) {
        return false;
    }
    // The link has already made the target, so the move counts as done even if this unlink fails.
    unlink(source.constData());
    return true;
}

// Milliseconds on the local clock, so that ages are counted in local time
// across a change of the clock's offset.
qint64 localMsecs(const QDateTime& moment) {
    // Example: at UTC+8, 00:30 local is 16:30 UTC of the day before; adding 8 × 3,600,000 ms gives
    // a count whose day boundaries fall at local midnight.
    return moment.toMSecsSinceEpoch() + qint64(moment.offsetFromUtc()) * 1000;
}

bool matchesMask(const QString& name, const QString& prefix) {
    // Example: prefix "app" needs at least 7 characters, so "app.log" matches and "ap.log" does
    // not; both tests ignore case.
    return name.size() >= prefix.size() + 4 && name.startsWith(prefix, Qt::CaseInsensitive) &&
           name.endsWith(QLatin1String(".log"), Qt::CaseInsensitive);
}

// The plain files directly in the folder whose names are the prefix followed
// by anything and ".log", last written more than the given whole days away
// from now, in the order of the listing.
QStringList oldLogFiles(const QString& folder, const QString& prefix, const QDateTime& now,
                        int32_t daysAgo) {
    const QByteArray path = QFile::encodeName(folder);
    DIR* dir = opendir(path.constData());
    if (!dir) {
        throw plat::Exception(
            QStringLiteral("无法列出日志目录[%1]: %2").arg(folder, systemError(errno)));
    }
    // closedir runs on every exit, including the throw on a read error below.
    const std::unique_ptr<DIR, int (*)(DIR*)> closer(dir, closedir);
    QStringList files;
    const qint64 nowMs = localMsecs(now);
    for (;;) {
        // readdir returns null both at the end and on error; errno is reset so that a null with
        // errno still 0 means the end.
        errno = 0;
        const dirent* entry = readdir(dir);
        if (!entry) {
            if (errno != 0) {
                throw plat::Exception(
                    QStringLiteral("无法列出日志目录[%1]: %2").arg(folder, systemError(errno)));
            }
            break;
        }
        const QString name = QFile::decodeName(entry->d_name);
        if (!matchesMask(name, prefix)) {
            continue;
        }
        struct stat info {};
        // AT_SYMLINK_NOFOLLOW makes a symbolic link report itself, so the S_ISREG test skips
        // links.
        if (fstatat(dirfd(dir), entry->d_name, &info, AT_SYMLINK_NOFOLLOW) != 0) {
            continue; // gone since it was listed
        }
        if (!S_ISREG(info.st_mode)) {
            continue;
        }
        const qint64 writtenMs = localMsecs(QDateTime::fromMSecsSinceEpoch(
            qint64(info.st_mtim.tv_sec) * 1000 + info.st_mtim.tv_nsec / 1'000'000));
        // Whole days by integer division: with daysAgo 7, a file 7 days 23 hours old gives 7 and
        // is kept, while one 8 days old is listed. The abs also lists files dated that far ahead.
        if (std::abs(nowMs - writtenMs) / kMsecsPerDay > daysAgo) {
            // The folder is joined directly to the name, so it must end with a separator.
            files.append(folder + name);
        }
    }
    return files;
}

} // namespace

QString LogLevelName(TLogLevel ALevel) {
    static const char* const names[] = {"logFATAL", "logERROR", "logWARN", "logINFO",
                                        "logTRACE", "logDEBUG", "logALL"};
    // A value outside the enum comes out as its number, for example 9 gives "9".
    if (ALevel < logFATAL || ALevel > logALL) {
        return QString::number(ALevel);
    }
    return QString::fromLatin1(names[ALevel]);
}

TLogConfigRec TLogConfigRec::Create(const QString& APath, const QString& APrix, int32_t ALevel,
                                    uint32_t AMaxSize) {
    TLogConfigRec config;
    config.rLogPath = APath;
    config.rLogPrix = APrix;
    config.rLogLevel = ALevel;
    config.rLogMaxSize = AMaxSize;
    return config;
}

// A date that differs from any current date, so the first Log runs the clean-up.
TFileLogger::TFileLogger(uint32_t /*AThreadId*/)
    : FLastCleanupDate(QDate(1899, 12, 30), QTime(0, 0)) {}

TFileLogger::~TFileLogger() {
    if (FIsSetConfig) {
        try {
            // A destructor must not let an exception out, so a failing banner is only warned
            // about.
            LogBanner(QStringLiteral("日志关闭"));
        } catch (const std::exception& e) {
            qWarning("%s", e.what());
        }
    }
}

void TFileLogger::SetConfig(const TLogConfigRec& AConfig) {
    FConfig = AConfig;
    if (FConfig.rLogPath.isEmpty()) {
        throw EFWLoggerException(QStringLiteral("日志文件路径未设置"));
    }
    if (FConfig.rLogPrix.isEmpty()) {
        throw EFWLoggerException(QStringLiteral("日志文件前缀未设置"));
    }
    // Example: a setting of 100 gives 104,857,600 bytes.
    FLogMaxSize = FConfig.rLogMaxSize * 1'048'576u; // 32 bits, as the setting is specified
    // Set before the banner, because LogBanner goes through Log, which throws while unconfigured.
    FIsSetConfig = true;
    // A folder that cannot be made shows when the file is opened.
    QDir().mkpath(FConfig.rLogPath);
    LogBanner(QStringLiteral("日志启动"));
}

TLogConfigRec TFileLogger::GetConfig() const {
    return FConfig;
}

bool TFileLogger::Initialized() const {
    return FIsSetConfig;
}

void TFileLogger::Log(TLogLevel ALogLevel, const QString& ALogText) {
    if (!FIsSetConfig) {
        throw EFWLoggerException(QStringLiteral("日志模块未初始化"));
    }
    const QMutexLocker locker(&FLock);
    try {
        // Runs before the level check, so even a filtered line can start the day's clean-up.
        Cleanup(7);
        if (ALogLevel > FConfig.rLogLevel) {
            return;
        }
        const QDateTime now = Now();
        CheckLogFile(now);
        const QString line = QLatin1String("LOG[") +
                             now.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss.zzz")) +
                             QLatin1Char('-') + LogLevelName(ALogLevel) + QLatin1String("]: ") +
                             ALogText + QLatin1String("\r\n");
        FLogFile->write(line.toUtf8());
    } catch (const plat::Exception& e) {
        // Failures such as a file that cannot be opened reach the caller as EFWLoggerException
        // with the same message.
        throw EFWLoggerException(e.message());
    }
}

void TFileLogger::Log(TLogLevel ALogLevel, const QString& ALogFmt,
                      std::initializer_list<plat::FormatArg> ALogArgs) {
    Log(ALogLevel, plat::format(ALogFmt, ALogArgs));
}

void TFileLogger::SetClock(TLogClock AClock) {
    FClock = std::move(AClock);
}

QDateTime TFileLogger::Now() const {
    return FClock ? FClock() : QDateTime::currentDateTime();
}

void TFileLogger::Cleanup(int32_t ADaysago) {
    const QDateTime now = Now();
    // Only calendar dates are compared, so the clean-up runs at the first line of each new day,
    // not every 24 hours.
    if (FLastCleanupDate.date() == now.date()) {
        return;
    }
    FLastCleanupDate = now;
    try {
        const QStringList files = oldLogFiles(FConfig.rLogPath, FConfig.rLogPrix, now, ADaysago);
        for (const QString& file : files) {
            if (unlink(QFile::encodeName(file).constData()) != 0) {
                throw plat::Exception(
                    QStringLiteral("无法删除日志文件[%1]: %2").arg(file, systemError(errno)));
            }
        }
        // This reenters Log under the recursive lock; Cleanup returns at once there, because
        // today's date is already recorded.
        Log(logINFO, QStringLiteral("清理[%d]天以前的日志成功,共[%d]个文件"),
            {ADaysago, files.size()});
    } catch (const plat::Exception& e) {
        Log(logERROR, QStringLiteral("清理日志失败[%s]"), {e.message()});
    }
}

void TFileLogger::GetLogFileNames(const QDateTime& ANow, QString& ACurrent,
                                  QString& ARotated) const {
    const QString fmt = QStringLiteral("%s%s-%s.log");
    // Example: folder "logs/" and prefix "app" give "logs/app-yyyyMMdd.log", and for a rotation
    // "logs/app-yyyyMMdd[hhmmss].log" with the brackets kept.
    ACurrent = plat::format(
        fmt, {FConfig.rLogPath, FConfig.rLogPrix, ANow.toString(QStringLiteral("yyyyMMdd"))});
    ARotated = plat::format(fmt, {FConfig.rLogPath, FConfig.rLogPrix,
                                  ANow.toString(QStringLiteral("yyyyMMdd[hhmmss]"))});
}

void TFileLogger::CheckLogFile(const QDateTime& ANow) {
    QString current;
    QString rotated;
    GetLogFileNames(ANow, current, rotated);
    if (!FLogFile) {
        OpenLogFile(current);
    } else if (FLogFile->fileName().compare(current, Qt::CaseInsensitive) != 0) {
        FLogFile.reset();
        OpenLogFile(current);
    } else if (FLogMaxSize != 0 && FLogFile->size() > qint64(FLogMaxSize)) {
        FLogFile.reset();
        // When the rotated name is taken the same file is opened again and
        // appended to; the next line tries the rotation again.
        moveFileNoReplace(current, rotated);
        OpenLogFile(current);
    }
}

void TFileLogger::OpenLogFile(const QString& AFileName) {
    auto file = std::make_unique<QFile>(AFileName);
    // Unbuffered: every line goes to the system as it is written.
    if (!file->open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Unbuffered)) {
        throw plat::Exception(
            QStringLiteral("无法打开日志文件[%1]: %2").arg(AFileName, file->errorString()));
    }
    // On failure FLogFile stays empty, so the next Log tries to open the file again.
    FLogFile = std::move(file);
}

void TFileLogger::LogBanner(const QString& AText) {
    Log(logINFO, QStringLiteral("----------%s----------"), {AText});
}

std::unique_ptr<TObject> CreateFileLogger(uint32_t AThreadId) {
    return std::make_unique<TFileLogger>(AThreadId);
}
