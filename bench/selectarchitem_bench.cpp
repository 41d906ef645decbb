// The item selection dialog over the generated catalogue of 165,000 sale
// items (about 200,000 item rows), 500 of them chosen: one keystroke in the
// search field, from the key press to the upper list filtered again and its
// visible rows drawn. Keystrokes alternate between typing "d" after "j" and
// erasing it again. Target: under 16 ms (one frame).
//
// Needs the test servers: source the env.sh of scripts/test-servers first.
#include "poscatalogue.h"

#include "labelprint/tz4selectarchitem_view.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTimer>

#include <benchmark/benchmark.h>

namespace {

void typeKey(QWidget* AWidget, Qt::Key AKey, const QString& AText) {
    QKeyEvent press(QEvent::KeyPress, AKey, Qt::NoModifier, AText);
    QApplication::sendEvent(AWidget, &press);
    QKeyEvent release(QEvent::KeyRelease, AKey, Qt::NoModifier, AText);
    QApplication::sendEvent(AWidget, &release);
}

void BM_SelectDialogKeystroke(benchmark::State& state) {
    PosCatalogue& catalogue = posCatalogue();
    if (!catalogue.skipReason.isEmpty()) {
        state.SkipWithError(catalogue.skipReason.toUtf8().constData());
        return;
    }
    TObjList<TTz4ArchItem>& items = *catalogue.items;
    items.ClearFilter();
    TObjList<TTz4ArchItem> chosen(false);
    const int step = items.Count() / 500;
    for (int i = 0; i < 500; ++i) {
        chosen.Add(items.Items(i * step));
    }
    int shown = 0;
    // Runs inside the dialog's own event loop, then closes it.
    QTimer::singleShot(0, [&] {
        auto* dialog = qobject_cast<TfrmTz4SelectArchItem*>(QApplication::activeModalWidget());
        if (!dialog) {
            state.SkipWithError("the selection dialog did not open");
            return;
        }
        typeKey(dialog->Edit_Filter, Qt::Key_J, QStringLiteral("j"));
        bool typeD = true;
        for (auto _ : state) {
            if (typeD) {
                typeKey(dialog->Edit_Filter, Qt::Key_D, QStringLiteral("d"));
            } else {
                typeKey(dialog->Edit_Filter, Qt::Key_Backspace, QString());
            }
            typeD = !typeD;
            dialog->ListView_UnSelect->viewport()->repaint();
        }
        shown = dialog->ListView_UnSelect->model()->rowCount();
        dialog->BitBtn2->click();
    });
    ShowSelectArchItem(catalogue.classes.get(), &items, chosen);
    items.ClearFilter();
    state.counters["shown"] = shown;
}
BENCHMARK(BM_SelectDialogKeystroke)->Unit(benchmark::kMillisecond);

} // namespace
