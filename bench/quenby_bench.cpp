// The main window over the generated catalogue of 165,000 sale items: the
// time from the start-up step to the full window, as the operator waits for
// it. The connection dialog tests the settings by itself (its fixed 100 ms
// timer included) and closes, the main thread connects, both catalogue
// queries load, a list file of 200 rows is read back and the list is drawn.
//
// Needs the test servers: source the env.sh of scripts/test-servers first.
#include "poscatalogue.h"

#include "framework/app.h"
#include "labelprint/quenby.h"
#include "platform/inifile.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>

#include <benchmark/benchmark.h>

namespace {

constexpr int kListRows = 200;

// The settings of the generated catalogue and a list file of its first
// items, beside the benchmark program, where the window looks for them.
QString writeProgramFiles(const TConnectionInfo& AInfo) {
    plat::IniFile config(AppMgr()->ConfigFileName());
    const QString db = QStringLiteral("Db");
    config.writeString(db, QStringLiteral("Dbi-Ip"), AInfo.rHost);
    config.writeInteger(db, QStringLiteral("Dbi-Port"), AInfo.rPort);
    config.writeString(db, QStringLiteral("Dbi-Name"), AInfo.rDb);
    config.writeString(db, QStringLiteral("Dbi-User"), AInfo.rUser);
    config.writeString(db, QStringLiteral("Dbi-Pwd"), AInfo.rPwd);

    QByteArray list = "[";
    for (int i = 1; i <= kListRows; ++i) {
        list += QByteArray(i > 1 ? "," : "") +
                "{\"itemId\":" + QByteArray::number(6000000000LL + i) + ",\"printCount\":2}";
    }
    QFile file(ListFileName());
    if (!file.open(QIODevice::WriteOnly) || file.write(list + "]") < 0) {
        return QStringLiteral("cannot write ") + ListFileName();
    }
    return QString();
}

void BM_ConnectionToFullWindow(benchmark::State& state) {
    const PosCatalogue& catalogue = posCatalogue();
    if (!catalogue.skipReason.isEmpty()) {
        state.SkipWithError(catalogue.skipReason.toUtf8().constData());
        return;
    }
    QTemporaryDir keys; // the stored password's key
    const QByteArray oldConfigHome = qgetenv("XDG_CONFIG_HOME");
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(keys.path()));
    const QString failure = writeProgramFiles(catalogue.info);
    if (!failure.isEmpty()) {
        state.SkipWithError(failure.toUtf8().constData());
        return;
    }
    int items = 0;
    int rows = 0;
    for (auto _ : state) {
        TfrmQuenby window;
        window.show();
        window.Timer_Init->stop();
        QApplication::processEvents();
        QElapsedTimer clock;
        clock.start();
        window.Reconnect(true);
        window.repaint(); // the list drawn, as the operator sees it
        state.SetIterationTime(static_cast<double>(clock.nsecsElapsed()) / 1e9);
        items = window.FAllItemList->Count();
        rows = window.FData->Count();
    }
    state.counters["items"] = items;
    state.counters["rows"] = rows;
    QFile::remove(ListFileName());
    QFile::remove(AppMgr()->ConfigFileName());
    qputenv("XDG_CONFIG_HOME", oldConfigHome);
}
BENCHMARK(BM_ConnectionToFullWindow)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace
