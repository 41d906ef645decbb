#pragma once

#include "framework/object.h"
#include "platform/exception.h"
#include "platform/format.h"

#include <QDateTime>
#include <QFile>
#include <QRecursiveMutex>
#include <QString>

#include <atomic>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>

// Log levels; a line is written when its level is at or below the configured one.
enum TLogLevel : int32_t { logFATAL, logERROR, logWARN, logINFO, logTRACE, logDEBUG, logALL };

// The level's identifier as it appears in a log line ("logINFO").
QString LogLevelName(TLogLevel ALevel);

struct TLogConfigRec {
    QString rLogPath; // the folder, ending with "/": file names are appended directly
    QString rLogPrix; // file-name prefix
    int32_t rLogLevel = 0;
    uint32_t rLogMaxSize = 0; // megabytes; 0 for no limit

    static TLogConfigRec Create(const QString& APath, const QString& APrix, int32_t ALevel,
                                uint32_t AMaxSize);
};

class EFWLoggerException : public plat::Exception {
public:
    using plat::Exception::Exception;
};

// The local time as the logger sees it; tests set one to cross midnight.
using TLogClock = std::function<QDateTime()>;

// One thread's text log: a file a day, moved aside when it grows past the
// configured size, and log files of its prefix older than seven days deleted
// once a day. Lines are UTF-8 and end in CR LF.
class TFileLogger : public TObject {
public:
    // The thread id is not used; every logger starts unconfigured.
    explicit TFileLogger(uint32_t AThreadId);
    // Writes the closing banner when configured, then closes the file.
    ~TFileLogger() override;

    TFileLogger(const TFileLogger&) = delete;
    TFileLogger& operator=(const TFileLogger&) = delete;

    // Takes over a configuration, makes its folder and writes the opening
    // banner. The record is kept even when it is rejected.
    void SetConfig(const TLogConfigRec& AConfig);
    TLogConfigRec GetConfig() const;
    bool Initialized() const;

    void Log(TLogLevel ALogLevel, const QString& ALogText);
    // Formats first (see plat::format): a bad format raises its error even
    // when the logger is not configured.
    void Log(TLogLevel ALogLevel, const QString& ALogFmt,
             std::initializer_list<plat::FormatArg> ALogArgs);

    void SetClock(TLogClock AClock);

private:
    void Cleanup(int32_t ADaysago);
    void GetLogFileNames(const QDateTime& ANow, QString& ACurrent, QString& ARotated) const;
    void CheckLogFile(const QDateTime& ANow);
    void OpenLogFile(const QString& AFileName);
    void LogBanner(const QString& AText);
    QDateTime Now() const;

    TLogConfigRec FConfig;
    std::unique_ptr<QFile> FLogFile;
    uint32_t FLogMaxSize = 0;
    std::atomic<bool> FIsSetConfig{false};
    // When the last clean-up began; long past for a new logger. It is set
    // before the clean-up runs, so that its result line (written through Log)
    // does not start another one, and a failed clean-up is tried again on the
    // next day rather than at every line.
    QDateTime FLastCleanupDate;
    QRecursiveMutex FLock;
    TLogClock FClock;
};

// The module registry's create function of the logger.
std::unique_ptr<TObject> CreateFileLogger(uint32_t AThreadId);
