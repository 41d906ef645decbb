/*
 * Checks that, once InstallChineseTranslations has run, the program's error box and Qt's standard
 * buttons and print dialogs show Chinese texts. The test then deletes every translator so that
 * later tests run untranslated.
 */
#include "labelprint/application.h"

#include <QAbstractButton>
#include <QMessageBox>
#include <QPageSetupDialog>
#include <QPrintDialog>
#include <QPrinter>
#include <QTimer>
#include <QTranslator>

#include <gtest/gtest.h>

// The tests run under the C locale: the translations must not depend on it.
TEST(Application, QtDialogsAndButtonsSpeakChinese) {
    InstallChineseTranslations(*QCoreApplication::instance());

    // The program's error box, as the operator sees it: its button.
    QString button;
    // The zero-delay timer fires inside the box's modal event loop, while ShowApplicationException
    // is still blocked, so the test can read the first button and click it.
    QTimer::singleShot(0, [&button] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        ASSERT_NE(box, nullptr);
        button = box->buttons().value(0)->text();
        box->buttons().value(0)->click();
    });
    ShowApplicationException(QStringLiteral("打印失败"));
    EXPECT_EQ(button, QStringLiteral("确定"));

    QMessageBox question(QMessageBox::Question, QStringLiteral("Quenby"), QStringLiteral("保存?"),
                         QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel);
    EXPECT_EQ(question.button(QMessageBox::Save)->text(), QStringLiteral("保存"));
    EXPECT_EQ(question.button(QMessageBox::Cancel)->text(), QStringLiteral("取消"));

    QPrinter printer;
    QPrintDialog print(&printer);
    EXPECT_EQ(print.windowTitle(), QStringLiteral("打印"));
    QPageSetupDialog pageSetup(&printer);
    EXPECT_EQ(pageSetup.windowTitle(), QStringLiteral("页面设置"));

    // Deleting the translators uninstalls them from the application.
    qDeleteAll(QCoreApplication::instance()->findChildren<QTranslator*>());
}
