/*
 * Reads and writes the database connection, the printer name and the main log settings through the
 * application's configuration, and starts the main thread's log. Connection values sit in the "Db"
 * section, and the password is stored only in protected form.
 */
#include "quenby.h"

#include "framework/app.h"
#include "platform/exception.h"
#include "platform/programpath.h"
#include "platform/secret.h"

namespace {

const QString kDb = QStringLiteral("Db");

// A password protected under another user's key cannot be read here: the
// connection then starts without one, and the operator types it again.
QString readPassword(QString* AError) {
    // The stored text is the protected form written by WriteConnectionInfo, and unprotectSecret
    // gives back the plain password.
    const QString stored = AppMgr()->ReadConfig<QString>(kDb, QStringLiteral("Dbi-Pwd"), QString());
    try {
        return plat::unprotectSecret(stored);
    } catch (const plat::Exception& e) {
        if (AError) {
            *AError = e.message();
        }
        return QString();
    }
}

} // namespace

// Missing keys fall back to port 5432, a connect time-out of 5 and a command time-out of 300. A
// password that cannot be unprotected becomes empty, and the reason goes to APasswordError when it
// is given.
TConnectionInfo ReadConnectionInfo(QString* APasswordError) {
    TAppMgr* app = AppMgr();
    const QString host = app->ReadConfig<QString>(kDb, QStringLiteral("Dbi-Ip"), QString());
    const int port = app->ReadConfig<int>(kDb, QStringLiteral("Dbi-Port"), 5432);
    const QString db = app->ReadConfig<QString>(kDb, QStringLiteral("Dbi-Name"), QString());
    const QString user = app->ReadConfig<QString>(kDb, QStringLiteral("Dbi-User"), QString());
    const QString password = readPassword(APasswordError);
    const int connectTimeout = app->ReadConfig<int>(kDb, QStringLiteral("ConnectTO"), 5);
    const int commandTimeout = app->ReadConfig<int>(kDb, QStringLiteral("CommandTO"), 300);
    // The driver path is not read from the configuration; it is always libpq.so.5 in the program
    // folder.
    return TConnectionInfo::Create(host, static_cast<uint16_t>(port), db, user, password,
                                   plat::programDir() + QStringLiteral("/libpq.so.5"),
                                   static_cast<uint32_t>(connectTimeout),
                                   static_cast<uint32_t>(commandTimeout));
}

// Writes each field except the driver path, which ReadConnectionInfo sets on its own. The
// time-outs are stored as signed numbers, so 4294967295 is stored as -1.
void WriteConnectionInfo(const TConnectionInfo& AInfo) {
    TAppMgr* app = AppMgr();
    app->WriteConfig<QString>(kDb, QStringLiteral("Dbi-Ip"), AInfo.rHost);
    app->WriteConfig<int>(kDb, QStringLiteral("Dbi-Port"), AInfo.rPort);
    app->WriteConfig<QString>(kDb, QStringLiteral("Dbi-Name"), AInfo.rDb);
    app->WriteConfig<QString>(kDb, QStringLiteral("Dbi-User"), AInfo.rUser);
    app->WriteConfig<QString>(kDb, QStringLiteral("Dbi-Pwd"), plat::protectSecret(AInfo.rPwd));
    app->WriteConfig<int>(kDb, QStringLiteral("ConnectTO"),
                          static_cast<int>(AInfo.rConnectTimeout));
    app->WriteConfig<int>(kDb, QStringLiteral("CommandTO"),
                          static_cast<int>(AInfo.rCommandTimeout));
}

// An empty name comes back when none has been stored.
QString ReadPrinterName() {
    return AppMgr()->ReadConfig<QString>(QStringLiteral("Printer"), QStringLiteral("PrinterName"),
                                         QString());
}

void WritePrinterName(const QString& APrinterName) {
    AppMgr()->WriteConfig<QString>(QStringLiteral("Printer"), QStringLiteral("PrinterName"),
                                   APrinterName);
}

// The log folder is the configured "Path" under the program folder, "Main" by default, with a
// trailing slash. Level and size default to 6 and 0 and are passed on unchanged.
void InitMainLog() {
    TAppMgr* app = AppMgr();
    const QString section = QStringLiteral("Log");
    const QString folder =
        plat::programDir() + QLatin1Char('/') +
        app->ReadConfig<QString>(section, QStringLiteral("Path"), QStringLiteral("Main")) +
        QLatin1Char('/');
    const int level = app->ReadConfig<int>(section, QStringLiteral("Level"), 6);
    const int size = app->ReadConfig<int>(section, QStringLiteral("Size"), 0);
    app->InitMainThreadLog(folder, QStringLiteral("Main"), level, size);
}
