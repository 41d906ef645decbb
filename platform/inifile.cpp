#include "inifile.h"

#include "atomicfile.h"
#include "exception.h"

#include <QFile>
#include <QStringList>

#include <optional>

namespace plat {
namespace {

constexpr qsizetype kMaxValue = 2047;

QStringList readLines(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return {};
    }
    QString text = QString::fromUtf8(file.readAll());
    if (text.startsWith(QChar(0xFEFF))) {
        text.remove(0, 1);
    }
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    QStringList lines = text.split(QLatin1Char('\n'));
    if (!lines.isEmpty() && lines.last().isEmpty()) {
        lines.removeLast();
    }
    return lines;
}

// The section name of a "[name]" line, or nothing for any other line.
std::optional<QString> sectionOf(const QString& line) {
    const QString t = line.trimmed();
    if (t.startsWith(QLatin1Char('[')) && t.endsWith(QLatin1Char(']'))) {
        return t.mid(1, t.size() - 2).trimmed();
    }
    return std::nullopt;
}

// The key of a "key=value" line and where its value starts.
std::optional<QString> keyOf(const QString& line, qsizetype& valueStart) {
    const QString t = line.trimmed();
    if (t.startsWith(QLatin1Char(';')) || t.startsWith(QLatin1Char('#'))) {
        return std::nullopt;
    }
    const qsizetype eq = line.indexOf(QLatin1Char('='));
    if (eq <= 0) {
        return std::nullopt;
    }
    valueStart = eq + 1;
    return line.left(eq).trimmed();
}

bool sameName(const QString& a, const QString& b) {
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

} // namespace

IniFile::IniFile(QString path)
    : m_path(std::move(path)) {}

QString IniFile::readString(const QString& section, const QString& key,
                            const QString& defaultValue) const {
    bool inSection = false;
    for (const QString& line : readLines(m_path)) {
        if (const auto name = sectionOf(line)) {
            inSection = sameName(*name, section);
            continue;
        }
        qsizetype valueStart = 0;
        const auto lineKey = inSection ? keyOf(line, valueStart) : std::nullopt;
        if (lineKey && sameName(*lineKey, key)) {
            QString value = line.mid(valueStart).trimmed();
            if (value.size() >= 2 &&
                ((value.front() == QLatin1Char('"') && value.back() == QLatin1Char('"')) ||
                 (value.front() == QLatin1Char('\'') && value.back() == QLatin1Char('\'')))) {
                value = value.mid(1, value.size() - 2);
            }
            return value.left(kMaxValue);
        }
    }
    return defaultValue;
}

int IniFile::readInteger(const QString& section, const QString& key, int defaultValue) const {
    const QString text = readString(section, key, QString());
    bool ok = false;
    int value = 0;
    if (text.size() > 2 && text.startsWith(QLatin1String("0x"), Qt::CaseInsensitive)) {
        // Hexadecimal texts name the 32 bits of the number, as 0xFFFFFFFF for -1.
        const uint bits = text.mid(2).toUInt(&ok, 16);
        value = static_cast<int>(bits);
    } else {
        value = text.toInt(&ok, 10);
    }
    return ok ? value : defaultValue;
}

void IniFile::writeString(const QString& section, const QString& key, const QString& value) {
    // A line break would start a new line of the file and could forge keys.
    if (value.contains(QLatin1Char('\n')) || value.contains(QLatin1Char('\r'))) {
        throw Exception(QStringLiteral("配置项[%1]的值不能包含换行符").arg(key));
    }
    QStringList lines = readLines(m_path);
    qsizetype sectionLine = -1;
    qsizetype lastInSection = -1;
    bool inSection = false;
    bool written = false;
    for (qsizetype i = 0; i < lines.size() && !written; ++i) {
        if (const auto name = sectionOf(lines[i])) {
            inSection = sameName(*name, section);
            if (inSection && sectionLine < 0) {
                sectionLine = i;
                lastInSection = i;
            }
            continue;
        }
        if (!inSection) {
            continue;
        }
        if (!lines[i].trimmed().isEmpty()) {
            lastInSection = i;
        }
        qsizetype valueStart = 0;
        const auto lineKey = keyOf(lines[i], valueStart);
        if (lineKey && sameName(*lineKey, key)) {
            lines[i] = *lineKey + QLatin1Char('=') + value;
            written = true;
        }
    }
    if (!written) {
        const QString entry = key + QLatin1Char('=') + value;
        if (sectionLine < 0) {
            if (!lines.isEmpty() && !lines.last().trimmed().isEmpty()) {
                lines.append(QString());
            }
            lines.append(QLatin1Char('[') + section + QLatin1Char(']'));
            lines.append(entry);
        } else {
            lines.insert(lastInSection + 1, entry);
        }
    }

    const QByteArray data = (lines.join(QLatin1String("\r\n")) + QLatin1String("\r\n")).toUtf8();
    if (!writeFileAtomically(m_path, data)) {
        throw Exception(QStringLiteral("Unable to write to %1").arg(m_path));
    }
}

void IniFile::writeInteger(const QString& section, const QString& key, int value) {
    writeString(section, key, QString::number(value));
}

} // namespace plat
