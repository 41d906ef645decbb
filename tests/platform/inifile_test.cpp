/*
 * Tests plat::IniFile against real files in temporary folders. Reads fall back to the given
 * default for a missing file, section or key, and they match names without regard to letter case.
 * They also see changes made to the file between calls on the same object. Writes change or add
 * one key and keep every other line's bytes and line breaks. They refuse names and values that
 * would not read back, and on failure they leave the old file and no extra file in the folder.
 */
#include "platform/codepage.h"
#include "platform/exception.h"
#include "platform/inifile.h"
#include "testfiles.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <csignal>
#include <sys/resource.h>

using namespace plat;

TEST(IniFile, ReadsWithDefaultsForMissingFileSectionAndKey) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Quenby.config"));
    IniFile ini(path);
    EXPECT_EQ(ini.readString(QStringLiteral("Db"), QStringLiteral("Dbi-Ip"), QStringLiteral("d")),
              QStringLiteral("d"));
    EXPECT_FALSE(QFile::exists(path)); // reading never makes the file

    // A byte-order mark, a comment, a lower-case section name, an upper-case key, spaces round the
    // value and double quotes are all tolerated. The two sections also use different line breaks.
    writeFile(path, "\xEF\xBB\xBF; comment\r\n[db]\r\nDBI-IP = 10.0.0.1 \r\nName=\"门店\"\r\n"
                    "[Log]\nLevel=6\n");
    EXPECT_EQ(ini.readString(QStringLiteral("Db"), QStringLiteral("Dbi-Ip"), QString()),
              QStringLiteral("10.0.0.1"));
    EXPECT_EQ(ini.readString(QStringLiteral("Db"), QStringLiteral("Name"), QString()),
              QStringLiteral("门店"));
    // Level exists only under [Log], so [Db] gives the default.
    EXPECT_EQ(ini.readString(QStringLiteral("Db"), QStringLiteral("Level"), QStringLiteral("x")),
              QStringLiteral("x"));
    EXPECT_EQ(ini.readString(QStringLiteral("Other"), QStringLiteral("Name"), QStringLiteral("y")),
              QStringLiteral("y"));
    EXPECT_EQ(ini.readInteger(QStringLiteral("Log"), QStringLiteral("Level"), 0), 6);
}

TEST(IniFile, IntegerReadsFollowTheHexRule) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("a.config"));
    IniFile ini(path);
    struct Case {
        const char* stored;
        int expected;
    };
    // Decimal or 0x/0X hex of up to 32 bits is read, and 0xFFFFFFFF wraps to -1. An empty value, a
    // bare prefix, trailing letters or a number too large for 32 bits gives the default 7.
    const Case cases[] = {
        {"42", 42},  {"-1", -1}, {"0x1F", 31}, {"0X1f", 31}, {"0xFFFFFFFF", -1}, {"0x", 7},
        {"0x1G", 7}, {"abc", 7}, {"", 7},      {"12abc", 7}, {"0x100000000", 7}, {"99999999999", 7},
    };
    for (const Case& c : cases) {
        // The same object reads each rewritten file, so a read must not come from an earlier load.
        writeFile(path, QByteArray("[S]\nK=") + c.stored + "\n");
        EXPECT_EQ(ini.readInteger(QStringLiteral("S"), QStringLiteral("K"), 7), c.expected)
            << c.stored;
    }
    EXPECT_EQ(ini.readInteger(QStringLiteral("S"), QStringLiteral("Missing"), 7), 7);
}

TEST(IniFile, ValuesAreReadUpTo2047Characters) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("a.config"));
    // 3000 characters are stored, and the read returns 2047.
    writeFile(path, "[S]\nK=" + QByteArray(3000, 'v') + "\n");
    EXPECT_EQ(IniFile(path).readString(QStringLiteral("S"), QStringLiteral("K"), QString()).size(),
              2047);
}

TEST(IniFile, WritesCreateAndChangeOneKeyOnly) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("a.config"));
    IniFile ini(path);
    // The missing file is created; sections are separated by a blank line, every line ends in CRLF
    // and text goes in as UTF-8.
    ini.writeString(QStringLiteral("Db"), QStringLiteral("Dbi-Ip"), QStringLiteral("127.0.0.1"));
    ini.writeInteger(QStringLiteral("Db"), QStringLiteral("Dbi-Port"), 5432);
    ini.writeString(QStringLiteral("Printer"), QStringLiteral("PrinterName"),
                    QStringLiteral("标签机"));
    // Names match regardless of case, so this changes the existing key, and the original spellings
    // of section and key stay in the file.
    ini.writeString(QStringLiteral("db"), QStringLiteral("DBI-IP"), QStringLiteral("10.1.1.1"));
    EXPECT_EQ(readFile(path), QStringLiteral("[Db]\r\nDbi-Ip=10.1.1.1\r\nDbi-Port=5432\r\n\r\n"
                                             "[Printer]\r\nPrinterName=标签机\r\n")
                                  .toUtf8());

    writeFile(path, "; keep me\n[Log]\nPath=Main\n\n[Db]\nDbi-Name=pos\n");
    // The new key goes after the last key of its section, ahead of the blank line before the next
    // section.
    ini.writeString(QStringLiteral("Log"), QStringLiteral("Level"), QStringLiteral("3"));
    // The other lines keep their line breaks, and new lines take the file's.
    EXPECT_EQ(readFile(path),
              QByteArray("; keep me\n[Log]\nPath=Main\nLevel=3\n\n[Db]\nDbi-Name=pos\n"));

    // A line break in the value would read back as a [Db] section and a key of its own, so the
    // write is refused.
    EXPECT_THROW(ini.writeString(QStringLiteral("Db"), QStringLiteral("K"),
                                 QStringLiteral("a\n[Db]\nDbi-Ip=evil")),
                 Exception);
}

TEST(IniFile, AWriteKeepsTheBytesOfEveryOtherLine) {
    // An older settings file: a printer name in the ANSI code page (GB18030),
    // a byte-order mark, a last line without a line break.
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Quenby.config"));
    const QByteArray printer = "PrinterName=" + toGb18030(QStringLiteral("标签打印机-厨房"));
    // The last line has no line break, and the comment mixes text with raw bytes that must come
    // back unchanged.
    const QByteArray before = "\xEF\xBB\xBF[Printer]\r\n" + printer +
                              "\r\n; 备注 \xB1\xB8\xD7\xA2\r\n\r\n[Db]\r\nDbi-Port=5432";
    writeFile(path, before);
    IniFile ini(path);
    EXPECT_EQ(ini.readString(QStringLiteral("Printer"), QStringLiteral("PrinterName"), QString()),
              QStringLiteral("标签打印机-厨房"));

    ini.writeString(QStringLiteral("Db"), QStringLiteral("Dbi-Ip"), QStringLiteral("门店-1"));
    // The added key first ends the old last line with CRLF, then goes in as UTF-8.
    const QByteArray added = before + "\r\nDbi-Ip=" + QStringLiteral("门店-1").toUtf8() + "\r\n";
    EXPECT_EQ(readFile(path), added);
    ini.writeInteger(QStringLiteral("Db"), QStringLiteral("Dbi-Port"), 5433);
    QByteArray changed = added;
    // Changing a value rewrites only that line.
    changed.replace("Dbi-Port=5432", "Dbi-Port=5433");
    EXPECT_EQ(readFile(path), changed);

    // Both encodings read back side by side.
    EXPECT_EQ(ini.readString(QStringLiteral("Printer"), QStringLiteral("PrinterName"), QString()),
              QStringLiteral("标签打印机-厨房"));
    EXPECT_EQ(ini.readString(QStringLiteral("Db"), QStringLiteral("Dbi-Ip"), QString()),
              QStringLiteral("门店-1"));
}

// Each case must throw its own message and leave the file byte for byte as it was; the value,
// which holds a bracket, is never the reason.
TEST(IniFile, NamesThatWouldNotReadBackAreRefused) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("a.config"));
    const QByteArray before = "[Db]\r\nDbi-Ip=10.0.0.1\r\n";
    writeFile(path, before);
    struct Case {
        const char* section;
        const char* key;
        const char* message;
    };
    const Case cases[] = {
        {"Db", "Dbi-Ip=x", "配置项名称[Dbi-Ip=x]不能包含等号(=)"},
        {"Db", "=", "配置项名称[=]不能包含等号(=)"},
        {"Db", "", "配置项名称[]不能为空"},
        {"Db", " Dbi-Ip", "配置项名称[ Dbi-Ip]首尾不能有空白"},
        {"Db", "a\nDbi-Ip", "配置项名称[a\nDbi-Ip]不能包含换行符"},
        {"Db", "[Log", "配置项名称[[Log]不能以;、#或[开头"},
        {"Db", ";a", "配置项名称[;a]不能以;、#或[开头"},
        {"Db\r\n[Log", "Path", "配置节名称[Db\r\n[Log]不能包含换行符"},
        {"Db ", "Dbi-Name", "配置节名称[Db ]首尾不能有空白"},
    };
    for (const Case& c : cases) {
        try {
            IniFile(path).writeString(QString::fromUtf8(c.section), QString::fromUtf8(c.key),
                                      QStringLiteral("v]"));
            ADD_FAILURE() << "written: " << c.key;
        } catch (const Exception& e) {
            EXPECT_EQ(e.message(), QString::fromUtf8(c.message));
        }
        EXPECT_EQ(readFile(path), before) << c.key;
    }
}

TEST(IniFile, FailedWriteNamesTheFileAndKeepsTheOldOne) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("a.config"));
    writeFile(path, "[Db]\r\nDbi-Name=pos\r\n");

    // A file size limit makes the write fail half-way, for root as well.
    rlimit old{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
    // The default action of SIGXFSZ ends the process. With the signal ignored, an oversized write
    // fails with an error instead, which IniFile must report.
    const auto oldHandler = signal(SIGXFSZ, SIG_IGN);
    rlimit small = old;
    small.rlim_cur = 4096;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    QString message;
    try {
        IniFile(path).writeString(QStringLiteral("Db"), QStringLiteral("Dbi-Name"),
                                  QString(10000, QLatin1Char('n')));
    } catch (const Exception& e) {
        message = e.message();
    }
    // The limit and the handler go back before the checks, so later writes by the test program are
    // not cut off.
    setrlimit(RLIMIT_FSIZE, &old);
    signal(SIGXFSZ, oldHandler);

    EXPECT_EQ(message, QStringLiteral("Unable to write to %1").arg(path));
    EXPECT_EQ(readFile(path), QByteArray("[Db]\r\nDbi-Name=pos\r\n"));
    // Hidden files are listed too, so a leftover temporary file of any name would show up.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"a.config"});
}

TEST(IniFile, WriteIntoAMissingFolderFails) {
    QTemporaryDir dir;
    // The missing folder is not created, and the write fails with the same message as a failed
    // write.
    const QString path = dir.filePath(QStringLiteral("missing/a.config"));
    try {
        IniFile(path).writeInteger(QStringLiteral("S"), QStringLiteral("K"), 1);
        ADD_FAILURE();
    } catch (const Exception& e) {
        EXPECT_EQ(e.message(), QStringLiteral("Unable to write to %1").arg(path));
    }
}
