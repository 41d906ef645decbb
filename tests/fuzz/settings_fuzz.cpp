// Writes one key into an arbitrary settings file: the input is the file's
// bytes, then the section, the key and the value, each after a zero byte.
// A refused write leaves the file as it was; a write that is done leaves
// every other key of the file reading as before, and the key reads back as
// written wherever reading keeps a value as it is.
#include "platform/codepage.h"
#include "platform/exception.h"
#include "platform/inifile.h"

#include <QDir>
#include <QFile>
#include <QList>
#include <QTemporaryDir>

#include <cstdlib>

namespace {

QByteArray readAll(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool same(const QString& a, const QString& b) {
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

// Section and key names that the file's lines look like they hold, a few of
// each; which section a key is in does not matter: every pair is read.
void namesIn(const QByteArray& file, QStringList& sections, QStringList& keys) {
    constexpr qsizetype kMost = 8;
    for (const QByteArray& bytes : file.split('\n')) {
        const QString line = plat::decodeText(bytes).trimmed();
        if (line.startsWith(QLatin1Char('[')) && line.endsWith(QLatin1Char(']'))) {
            if (sections.size() < kMost) {
                sections << line.mid(1, line.size() - 2).trimmed();
            }
        } else if (const qsizetype eq = line.indexOf(QLatin1Char('=')); eq > 0) {
            if (keys.size() < kMost) {
                keys << line.left(eq).trimmed();
            }
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Every write is flushed to disk: on a memory file system, where there
    // is one, that costs nothing.
    static QTemporaryDir dir(QDir(QStringLiteral("/dev/shm")).exists()
                                 ? QStringLiteral("/dev/shm/quenby-fuzz-XXXXXX")
                                 : QDir::tempPath() + QStringLiteral("/quenby-fuzz-XXXXXX"));
    const QString path = dir.filePath(QStringLiteral("Quenby.config"));
    QList<QByteArray> parts =
        QByteArray(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size)).split('\0');
    while (parts.size() < 4) {
        parts << QByteArray();
    }
    const QByteArray before = parts[0];
    const QString section = QString::fromUtf8(parts[1]);
    const QString key = QString::fromUtf8(parts[2]);
    const QString value = QString::fromUtf8(parts[3]);
    {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
            file.write(before) != before.size()) {
            std::abort();
        }
    }

    plat::IniFile ini(path);
    QStringList sections;
    QStringList keys;
    namesIn(before, sections, keys);
    const QString missing = QStringLiteral("\n(missing)");
    QStringList values;
    for (const QString& s : sections) {
        for (const QString& k : keys) {
            values << ini.readString(s, k, missing);
        }
    }

    try {
        ini.writeString(section, key, value);
    } catch (const plat::Exception&) {
        if (readAll(path) != before) {
            std::abort();
        }
        return 0;
    }
    qsizetype i = 0;
    for (const QString& s : sections) {
        for (const QString& k : keys) {
            const bool written = same(s, section) && same(k, key);
            if (!written && ini.readString(s, k, missing) != values[i]) {
                std::abort();
            }
            ++i;
        }
    }
    // Reading takes off blanks at the ends and one pair of quotes, and cuts
    // at 2047 characters.
    const bool quoted = value.size() >= 2 &&
                        (value.front() == QLatin1Char('"') || value.front() == QLatin1Char('\'')) &&
                        value.back() == value.front();
    if (value == value.trimmed() && !quoted && value.size() <= 2047 &&
        ini.readString(section, key, missing) != value) {
        std::abort();
    }
    return 0;
}
