#pragma once

#include <QString>

namespace plat {

// An INI file that keeps nothing in memory: every read reads the file, every
// write re-reads it, changes one key and replaces the file atomically.
// Section and key names are matched without regard to letter case. Each line
// is read as UTF-8, or in the ANSI code page where it is not UTF-8; a write
// stores its line in UTF-8 and keeps every other line's bytes as they were.
class IniFile {
public:
    explicit IniFile(QString path);

    const QString& fileName() const noexcept { return m_path; }

    // The stored text (at most 2047 characters, blanks and one pair of
    // surrounding quotes removed), or the default when the file, the section
    // or the key is missing.
    QString readString(const QString& section, const QString& key,
                       const QString& defaultValue) const;
    // The stored text as a decimal number, or as hexadecimal after a leading
    // "0x" when the text is longer than two characters; the default for
    // anything else.
    int readInteger(const QString& section, const QString& key, int defaultValue) const;

    // Creates the file, the section and the key as needed. A failure raises
    // "Unable to write to <path>" and leaves the old file whole. A section or
    // key name that would not read back as itself (a key with "=", empty, or
    // starting with ";", "#" or "["; a name with a line break or with blanks
    // at its ends) and a value with a line break are refused with a message
    // saying why, and the file is not touched.
    void writeString(const QString& section, const QString& key, const QString& value);
    void writeInteger(const QString& section, const QString& key, int value);

private:
    QString m_path;
};

} // namespace plat
