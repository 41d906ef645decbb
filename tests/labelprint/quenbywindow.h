#pragma once

#include "guiscript.h"
#include "labelprint/messagedialog_view.h"
#include "labelprint/quenby.h"
#include "labelprint/reportlistview.h"
#include "programfolder.h"
#include "testfiles.h"

#include "framework/app.h"

#include <QByteArray>
#include <QFile>
#include <QHeaderView>
#include <QPushButton>
#include <QStringList>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <memory>

// Each row as "<code>x<count>".
inline QStringList rowsOf(const TfrmQuenby& AWindow) {
    QStringList rows;
    for (int i = 0; i < AWindow.FData->Count(); ++i) {
        const TQuenbyItem& row = *AWindow.FData->Items(i);
        rows << QStringLiteral("%1x%2").arg(row.Item()->ItemCode()).arg(row.PrintCount());
    }
    return rows;
}

// Clicks "保存" and answers its message: the message's text, empty when none
// showed.
inline QString saveByButton(TfrmQuenby& AWindow) {
    QString message;
    testsupport::GuiScript script;
    script.onModal<TfrmMessageDialogView>([&message](TfrmMessageDialogView* d) {
        message = d->Label_Caption->text();
        d->BitBtn_1->click();
    });
    script.start();
    QTest::mouseClick(AWindow.Btn_Save, Qt::LeftButton);
    return message;
}

// What reading a list file that holds no rows fails with.
inline QString noRowsMessage(const QString& AFileName) {
    return QStringLiteral("读取打印列表文件[%1]失败[文件中没有打印列表的行: 打印列表应是JSON数组, "
                          "每行是含有\"itemId\"和\"printCount\"的对象]")
        .arg(AFileName);
}

// The main window in the test program's folder: no configuration file at
// first (the case writes what it needs), and a key folder of its own for the
// stored password.
class WindowTest : public ProgramFolderTest {
protected:
    void SetUp() override {
        ProgramFolderTest::SetUp();
        m_oldConfigHome = qgetenv("XDG_CONFIG_HOME");
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(m_keys.path()));
        QFile::remove(configFile());
    }
    void TearDown() override {
        m_window.reset();
        QFile::remove(configFile());
        qputenv("XDG_CONFIG_HOME", m_oldConfigHome);
        ProgramFolderTest::TearDown();
    }

    static QString configFile() { return AppMgr()->ConfigFileName(); }

    // The window on screen without its start-up step, which needs a server.
    TfrmQuenby& openWindow() {
        m_window = std::make_unique<TfrmQuenby>();
        m_window->show();
        m_window->Timer_Init->stop();
        m_window->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(m_window.get()));
        return *m_window;
    }

    // A catalogue of `count` items in two classes, item i with code
    // C<i>, id 900+i, the size 1 (大), the barcode 69000000000<i>, the
    // price 7.5+i and the sale price 8+i.
    void loadCatalogue(TfrmQuenby& AWindow, int ACount) {
        AWindow.FClassList = std::make_unique<TObjList<TTz4ArchItemClass>>(true);
        for (int id : {1, 2}) {
            auto c = TTz4ArchItemClass::Create();
            c->FId = id;
            c->FName = QStringLiteral("类别%1").arg(id);
            AWindow.FClassList->Add(c.release());
        }
        AWindow.FAllItemList = std::make_unique<TObjList<TTz4ArchItem>>(true);
        for (int i = 0; i < ACount; ++i) {
            auto item = TTz4ArchItem::Create();
            item->FRealItemId = 900 + i;
            item->FItemCode = QStringLiteral("C%1").arg(i);
            item->FItemName = QStringLiteral("菜品%1").arg(i);
            item->FItemSizeId = 1;
            item->FSizeName = QStringLiteral("大");
            item->FUnitName = QStringLiteral("份");
            item->FBarcode = QStringLiteral("69000000000%1").arg(i);
            item->FBigClassId = 1 + i % 2;
            item->FPrice = plat::Currency{75000 + i * 10000};
            item->FSalePrice = plat::Currency{80000 + i * 10000};
            AWindow.FAllItemList->Add(item.release());
        }
    }

    // Rows for the catalogue items at these indexes, with these counts.
    static void addRows(TfrmQuenby& AWindow, std::initializer_list<std::pair<int, int>> ARows) {
        for (auto [index, count] : ARows) {
            auto row = TQuenbyItem::Create();
            row->SetItem(AWindow.FAllItemList->Items(index));
            row->SetPrintCount(count);
            AWindow.FSelectList->Add(row->Item());
            AWindow.FData->Add(row.release());
        }
        AWindow.RefreshList();
    }

    static QByteArray fileBytes(const QString& APath) {
        QFile file(APath);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    std::unique_ptr<TfrmQuenby> m_window;
    QTemporaryDir m_keys;
    QByteArray m_oldConfigHome;
};
