/*
 * Reads a logger's output files back so tests can assert on them. readAll gives the raw bytes, and
 * readLines splits them on CR LF and parses each piece into stamp, level and text with one regular
 * expression, reporting any malformed piece as a gtest failure. texts and textsOf reduce the
 * result to message texts, while dailyName, cleanupLine and the two banners give the exact names
 * and texts that tests compare against.
 */
#pragma once

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QStringList>

#include <gtest/gtest.h>

// Reading log files back in the logger's and the application manager's tests.
namespace logfiles {

struct Line {
    QString stamp;
    QString level;
    QString text;
};

inline QByteArray readAll(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The lines of a log file; each must have the log line form and end in CR LF.
inline QList<Line> readLines(const QString& path) {
    // DotMatchesEverythingOption lets the last capture span an LF inside a message, so only CR LF
    // ends a line.
    static const QRegularExpression form(
        QStringLiteral(R"(^LOG\[(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\.\d{3})-(log[A-Z]+)\]: (.*)$)"),
        QRegularExpression::DotMatchesEverythingOption);
    const QString text = QString::fromUtf8(readAll(path));
    QList<Line> lines;
    if (text.isEmpty()) {
        return lines;
    }
    EXPECT_TRUE(text.endsWith(QLatin1String("\r\n"))) << qPrintable(path);
    QStringList parts = text.split(QStringLiteral("\r\n"));
    // After a trailing CR LF, split yields one empty last piece, and dropping it keeps that piece
    // from being matched as a line.
    parts.removeLast();
    for (const QString& part : parts) {
        const QRegularExpressionMatch m = form.match(part);
        EXPECT_TRUE(m.hasMatch()) << qPrintable(part);
        // A failed match still appends a Line of empty captures, so the line count stays
        // comparable.
        lines.append({m.captured(1), m.captured(2), m.captured(3)});
    }
    return lines;
}

inline QStringList texts(const QList<Line>& lines) {
    QStringList result;
    for (const Line& line : lines) {
        result.append(line.text);
    }
    return result;
}

inline QStringList textsOf(const QString& path) {
    return texts(readLines(path));
}

inline QString dailyName(const QString& folder, const QString& prefix, const QDate& day) {
    return folder + prefix + QLatin1Char('-') + day.toString(QStringLiteral("yyyyMMdd")) +
           QStringLiteral(".log");
}

inline QString cleanupLine(int count) {
    return QStringLiteral("清理[7]天以前的日志成功,共[%1]个文件").arg(count);
}

inline const QString kStartBanner = QStringLiteral("----------日志启动----------");
inline const QString kCloseBanner = QStringLiteral("----------日志关闭----------");

} // namespace logfiles
