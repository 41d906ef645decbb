#include "inifile.h"

#include "atomicfile.h"
#include "codepage.h"
#include "exception.h"

#include <QFile>
#include <QList>

#include <optional>

namespace plat {
namespace {

constexpr qsizetype kMaxValue = 2047;
constexpr char kByteOrderMark[] = "\xEF\xBB\xBF";

// One line of the file: its bytes as stored, without the line break, the
// line break that ends it (empty on a last line without one) and its text.
// A write changes the one line of its key and keeps the bytes of all others,
// whatever their encoding.
struct Line {
    QByteArray bytes;
    QByteArray end;
    QString text;
};

// Each line is read as the JSON files are read (UTF-8, or the ANSI code page
// where it is not UTF-8), line by line: older programs wrote values in the
// ANSI code page, this one writes UTF-8, and a file may hold both.
Line makeLine(QByteArray bytes, QByteArray end) {
    QString text = decodeText(bytes);
    return {std::move(bytes), std::move(end), std::move(text)};
}

// The lines of the file; a byte-order mark before the first goes to *mark.
QList<Line> readLines(const QString& path, QByteArray* mark = nullptr) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return {};
    }
    QByteArray data = file.readAll();
    if (data.startsWith(kByteOrderMark)) {
        data.remove(0, 3);
        if (mark) {
            *mark = kByteOrderMark;
        }
    }
    QList<Line> lines;
    for (qsizetype start = 0; start < data.size();) {
        const qsizetype feed = data.indexOf('\n', start);
        const qsizetype next = feed < 0 ? data.size() : feed + 1;
        qsizetype stop = feed < 0 ? data.size() : feed;
        if (feed >= 0 && stop > start && data[stop - 1] == '\r') {
            --stop;
        }
        lines.append(makeLine(data.mid(start, stop - start), data.mid(stop, next - stop)));
        start = next;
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

bool hasLineBreak(const QString& text) {
    return text.contains(QLatin1Char('\n')) || text.contains(QLatin1Char('\r'));
}

// Why a section name would not read back as itself once written, or
// nothing when it would.
QString sectionFault(const QString& name) {
    if (hasLineBreak(name)) {
        return QStringLiteral("不能包含换行符");
    }
    if (name != name.trimmed()) {
        return QStringLiteral("首尾不能有空白");
    }
    return {};
}

// The same for a key: "a=b" would be read as the key a, ";a" as a comment,
// "[a" with a value ending in "]" as a section.
QString keyFault(const QString& name) {
    if (name.contains(QLatin1Char('='))) {
        return QStringLiteral("不能包含等号(=)");
    }
    if (name.isEmpty()) {
        return QStringLiteral("不能为空");
    }
    if (QString fault = sectionFault(name); !fault.isEmpty()) {
        return fault;
    }
    if (name.startsWith(QLatin1Char(';')) || name.startsWith(QLatin1Char('#')) ||
        name.startsWith(QLatin1Char('['))) {
        return QStringLiteral("不能以;、#或[开头");
    }
    return {};
}

} // namespace

IniFile::IniFile(QString path)
    : m_path(std::move(path)) {}

QString IniFile::readString(const QString& section, const QString& key,
                            const QString& defaultValue) const {
    bool inSection = false;
    for (const Line& stored : readLines(m_path)) {
        const QString& line = stored.text;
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
    // Names that would be read as other names are refused: the key could
    // never be read back and could hide or forge others. A line break would
    // start a new line of the file.
    if (const QString fault = sectionFault(section); !fault.isEmpty()) {
        throw Exception(QStringLiteral("配置节名称[%1]%2").arg(section, fault));
    }
    if (const QString fault = keyFault(key); !fault.isEmpty()) {
        throw Exception(QStringLiteral("配置项名称[%1]%2").arg(key, fault));
    }
    if (hasLineBreak(value)) {
        throw Exception(QStringLiteral("配置项[%1]的值不能包含换行符").arg(key));
    }
    QByteArray mark;
    QList<Line> lines = readLines(m_path, &mark);
    // New lines end as the file's first line does.
    QByteArray lineBreak("\r\n");
    for (const Line& line : lines) {
        if (!line.end.isEmpty()) {
            lineBreak = line.end;
            break;
        }
    }
    qsizetype sectionLine = -1;
    qsizetype lastInSection = -1;
    bool inSection = false;
    bool written = false;
    for (qsizetype i = 0; i < lines.size() && !written; ++i) {
        if (const auto name = sectionOf(lines[i].text)) {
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
        if (!lines[i].text.trimmed().isEmpty()) {
            lastInSection = i;
        }
        qsizetype valueStart = 0;
        const auto lineKey = keyOf(lines[i].text, valueStart);
        if (lineKey && sameName(*lineKey, key)) {
            lines[i] = makeLine((*lineKey + QLatin1Char('=') + value).toUtf8(), lines[i].end);
            written = true;
        }
    }
    // A line put after the last line of the file ends that one first.
    const auto insert = [&](qsizetype at, const QString& text) {
        if (at > 0 && lines[at - 1].end.isEmpty()) {
            lines[at - 1].end = lineBreak;
        }
        lines.insert(at, makeLine(text.toUtf8(), lineBreak));
    };
    if (!written) {
        const QString entry = key + QLatin1Char('=') + value;
        if (sectionLine < 0) {
            if (!lines.isEmpty() && !lines.last().text.trimmed().isEmpty()) {
                insert(lines.size(), QString());
            }
            insert(lines.size(), QLatin1Char('[') + section + QLatin1Char(']'));
            insert(lines.size(), entry);
        } else {
            insert(lastInSection + 1, entry);
        }
    }

    QByteArray data = mark;
    for (const Line& line : lines) {
        data += line.bytes + line.end;
    }
    if (!writeFileAtomically(m_path, data)) {
        throw Exception(QStringLiteral("Unable to write to %1").arg(m_path));
    }
}

void IniFile::writeInteger(const QString& section, const QString& key, int value) {
    writeString(section, key, QString::number(value));
}

} // namespace plat
