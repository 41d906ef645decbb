/*
 * Checks how connection, printer and log settings are read from and written to the program's
 * configuration file. It covers the defaults when no file exists, how numbers are parsed, the
 * order of the written keys and how the password is protected, and how a log folder comes from the
 * settings. SetUp points XDG_CONFIG_HOME at a fresh temporary folder and removes any configuration
 * file. The read and write helpers reach single keys through plat::IniFile rather than the code
 * under test, so cases can plant hand-edited values and inspect exactly what was stored.
 */
#include "labelprint/quenby.h"

#include "framework/app.h"
#include "platform/inifile.h"
#include "platform/programpath.h"
#include "platform/secret.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Each case starts without a configuration file and with a key folder of its
// own.
class SettingsTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Kept so TearDown can put the environment back once the case is done.
        m_oldConfigHome = qgetenv("XDG_CONFIG_HOME");
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(m_keys.path()));
        // A file left by an earlier run would break the "no file" starting point; QFile::remove
        // just returns false when there is nothing to remove.
        QFile::remove(configFile());
    }
    void TearDown() override {
        QFile::remove(configFile());
        qputenv("XDG_CONFIG_HOME", m_oldConfigHome);
    }
    static QString configFile() { return AppMgr()->ConfigFileName(); }
    static QString read(const char* section, const char* key) {
        return plat::IniFile(configFile())
            .readString(QString::fromUtf8(section), QString::fromUtf8(key),
                        QStringLiteral("<none>"));
    }
    static void write(const char* section, const char* key, const QString& value) {
        plat::IniFile(configFile())
            .writeString(QString::fromUtf8(section), QString::fromUtf8(key), value);
    }

    // QTemporaryDir deletes the folder and everything in it when the fixture is destroyed.
    QTemporaryDir m_keys;
    QByteArray m_oldConfigHome;
};

} // namespace

TEST_F(SettingsTest, DefaultsWithoutAFile) {
    const TConnectionInfo info = ReadConnectionInfo();
    EXPECT_EQ(info.rHost, QString());
    EXPECT_EQ(info.rPort, 5432);
    EXPECT_EQ(info.rDb, QString());
    EXPECT_EQ(info.rUser, QString());
    EXPECT_EQ(info.rPwd, QString());
    // The driver library path is built from the program folder; the case at the round-trip check
    // shows an edited path is not written or read back.
    EXPECT_EQ(info.rPhysDriverVendorLib, plat::programDir() + QStringLiteral("/libpq.so.5"));
    EXPECT_EQ(info.rConnectTimeout, 5u);
    EXPECT_EQ(info.rCommandTimeout, 300u);
    EXPECT_EQ(ReadPrinterName(), QString());
    // Reading the settings must not create the file as a side effect.
    EXPECT_FALSE(QFile::exists(configFile()));
}

TEST_F(SettingsTest, ValuesFromTheFile) {
    write("Db", "Dbi-Ip", QStringLiteral("10.0.0.9"));
    write("Db", "Dbi-Port", QStringLiteral("5433"));
    // A 0x prefix is parsed as hexadecimal, so 0x10 reads as 16.
    write("Db", "ConnectTO", QStringLiteral("0x10"));
    write("Db", "CommandTO", QStringLiteral("many"));
    // A non-ASCII printer name must round-trip unchanged through the file.
    write("Printer", "PrinterName", QStringLiteral("标签机"));
    const TConnectionInfo info = ReadConnectionInfo();
    EXPECT_EQ(info.rHost, QStringLiteral("10.0.0.9"));
    EXPECT_EQ(info.rPort, 5433);
    EXPECT_EQ(info.rConnectTimeout, 16u);
    EXPECT_EQ(info.rCommandTimeout, 300u); // not a number: the default
    EXPECT_EQ(ReadPrinterName(), QStringLiteral("标签机"));
}

TEST_F(SettingsTest, WrittenConnectionHoldsSevenKeysAndNoPlainPassword) {
    WriteConnectionInfo(TConnectionInfo::Create(
        QStringLiteral("db.shop"), 6543, QStringLiteral("pos"), QStringLiteral("cashier"),
        QStringLiteral("s3cret"), QStringLiteral("/opt/edited/libpq.so.5"), 7, 4294967295u));
    QFile file(configFile());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(file.readAll());
    const QStringList keys = {QStringLiteral("Dbi-Ip"),   QStringLiteral("Dbi-Port"),
                              QStringLiteral("Dbi-Name"), QStringLiteral("Dbi-User"),
                              QStringLiteral("Dbi-Pwd"),  QStringLiteral("ConnectTO"),
                              QStringLiteral("CommandTO")};
    // Starting at 0 means the first key must sit after position 0, behind the section header. A
    // missing key gives indexOf -1 and fails the check.
    qsizetype at = 0;
    for (const QString& key : keys) {
        const qsizetype found = text.indexOf(key + QLatin1Char('='));
        EXPECT_GT(found, at) << key.toStdString(); // in this order
        at = found;
    }
    // The plain password and the driver path must not appear in the text, and writing the
    // connection adds no Log section.
    EXPECT_FALSE(text.contains(QStringLiteral("s3cret")));
    EXPECT_FALSE(text.contains(QStringLiteral("libpq")));
    EXPECT_FALSE(text.contains(QStringLiteral("[Log]")));
    EXPECT_TRUE(plat::isProtectedSecret(read("Db", "Dbi-Pwd")));

    const TConnectionInfo back = ReadConnectionInfo();
    EXPECT_EQ(back.rPwd, QStringLiteral("s3cret"));
    EXPECT_EQ(back.rPort, 6543);
    // The largest 32-bit unsigned value, 4294967295, survives the write and read without being cut
    // short.
    EXPECT_EQ(back.rCommandTimeout, 4294967295u);
    EXPECT_EQ(back.rPhysDriverVendorLib, plat::programDir() + QStringLiteral("/libpq.so.5"));
}

TEST_F(SettingsTest, HandWrittenPlainPasswordIsReadAndProtectedAtTheNextWrite) {
    // A password typed into the file by hand is plain text, not protected.
    write("Db", "Dbi-Pwd", QStringLiteral("plain-pw"));
    TConnectionInfo info = ReadConnectionInfo();
    EXPECT_EQ(info.rPwd, QStringLiteral("plain-pw"));
    WriteConnectionInfo(info);
    EXPECT_TRUE(plat::isProtectedSecret(read("Db", "Dbi-Pwd")));
    EXPECT_EQ(ReadConnectionInfo().rPwd, QStringLiteral("plain-pw"));
}

TEST_F(SettingsTest, PasswordOfAnotherUsersKeyReadsAsEmpty) {
    write("Db", "Dbi-Pwd", plat::protectSecret(QStringLiteral("pw")));
    // Without the key file, a protected value can no longer be unprotected.
    ASSERT_TRUE(QFile::remove(plat::secretKeyPath()));
    QString why;
    EXPECT_EQ(ReadConnectionInfo(&why).rPwd, QString());
    EXPECT_TRUE(why.startsWith(QStringLiteral("保存的密码无法解密"))) << qPrintable(why);
    // Without the out-parameter, the same failure still yields an empty password rather than an
    // error.
    EXPECT_EQ(ReadConnectionInfo().rPwd, QString());
}

TEST_F(SettingsTest, PrinterNameIsWrittenAndLogNever) {
    WritePrinterName(QStringLiteral("QuenbyPDF"));
    EXPECT_EQ(read("Printer", "PrinterName"), QStringLiteral("QuenbyPDF"));
    // Writing the printer adds nothing to the Log section.
    EXPECT_EQ(read("Log", "Path"), QStringLiteral("<none>"));
}

TEST_F(SettingsTest, LogPathIsAFolderInsideTheProgramFolder) {
    const QString folder = plat::programDir() + QStringLiteral("/settings-test-logs");
    // Old logs are cleared first so that the single file counted below comes from this run.
    QDir(folder).removeRecursively();
    // A relative path is placed under the program folder, and its nested subfolder is created as
    // needed.
    write("Log", "Path", QStringLiteral("settings-test-logs/sub"));
    write("Log", "Level", QStringLiteral("3"));
    InitMainLog();
    const QStringList logs =
        QDir(folder + QStringLiteral("/sub")).entryList({QStringLiteral("Main*.log")});
    EXPECT_EQ(logs.size(), 1) << logs.join(QLatin1Char(' ')).toStdString();
    QDir(folder).removeRecursively();
    // Setting up the log does not write a Size key back into the file.
    EXPECT_EQ(read("Log", "Size"), QStringLiteral("<none>"));
}
