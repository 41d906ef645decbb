/*
 * GUI tests of the label-printing main window TfrmQuenby, driven through real mouse, key and
 * input-method events. StartUpTest builds a PostgreSQL point-of-sale database from schema.sql and
 * small.sql, writes a configuration that points at it, and opens the window the way the program
 * does at start. The other cases build on WindowTest directly. Dialogs are handled by registering
 * GuiScript handlers, calling start(), then triggering the action that opens the modal window, and
 * finally checking finished(). Item ids such as 5000001001 are rows of the fixture, and rows are
 * compared as code plus "x" plus copy count.
 */
#include "labelprint/messagedialog_view.h"
#include "labelprint/tz4dbconnectinfo_view.h"
#include "labelprint/tz4selectarchitem_view.h"
#include "quenbywindow.h"

#include "cupstesting.h"
#include "framework/logger.h"
#include "guiscript.h"
#include "modaldriver.h"
#include "platform/inifile.h"
#include "platform/secret.h"
#include "platform/threadid.h"
#include "posdatabase.h"
#include "tests/report/reporttesting.h"
#include "testservers.h"

#include <QComboBox>
#include <QCursor>
#include <QGuiApplication>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QMessageBox>
#include <QProgressDialog>
#include <QPushButton>
#include <QScrollBar>
#include <QSet>
#include <QTableView>
#include <QTcpServer>
#include <QTreeWidget>

#include <optional>

#include <gtest/gtest.h>

using testsupport::GuiScript;
using testsupport::waitUntil;

namespace {

// Writes one key straight into the configuration file, bypassing the window, so a case can set up
// the state it starts from.
void writeSetting(const char* ASection, const char* AKey, const QString& AValue) {
    plat::IniFile(AppMgr()->ConfigFileName())
        .writeString(QString::fromUtf8(ASection), QString::fromUtf8(AKey), AValue);
}

QString readSetting(const char* ASection, const char* AKey) {
    return plat::IniFile(AppMgr()->ConfigFileName())
        .readString(QString::fromUtf8(ASection), QString::fromUtf8(AKey), QStringLiteral("<none>"));
}

// The settings of a complete configuration, the password as typed.
void configure(const TConnectionInfo& AInfo, const QString& APrinter) {
    writeSetting("Db", "Dbi-Ip", AInfo.rHost);
    writeSetting("Db", "Dbi-Port", QString::number(AInfo.rPort));
    writeSetting("Db", "Dbi-Name", AInfo.rDb);
    writeSetting("Db", "Dbi-User", AInfo.rUser);
    // Stored as plain text; the print case later checks that start-up replaces it with a protected
    // value.
    writeSetting("Db", "Dbi-Pwd", AInfo.rPwd);
    writeSetting("Printer", "PrinterName", APrinter);
}

// The barcodes that each page of the next printed job shows.
std::vector<QStringList> nextJobBarcodes(const testsupport::PrintServer& AServer,
                                         const QStringList& ABefore) {
    // Waits for a PDF that is not in ABefore. An empty result is reported, and an empty vector is
    // returned so the caller's comparison fails instead of decoding nothing.
    const QString pdf = testsupport::waitForNewPdf(AServer, ABefore);
    EXPECT_FALSE(pdf.isEmpty()) << "no PDF arrived";
    // The page images go into a temporary folder that is deleted when the helper returns.
    QTemporaryDir pages;
    return pdf.isEmpty() ? std::vector<QStringList>{}
                         : reporttesting::decodePdfPages(pdf, pages.path());
}

// What the window system sends for a double click: press, release, double
// click, release.
void doubleClick(QWidget* AWidget, QPoint APos) {
    QTest::mousePress(AWidget, Qt::LeftButton, {}, APos);
    QTest::mouseRelease(AWidget, Qt::LeftButton, {}, APos);
    QTest::mouseDClick(AWidget, Qt::LeftButton, {}, APos);
    QTest::mouseRelease(AWidget, Qt::LeftButton, {}, APos);
}

void doubleClickRow(QTableView* AView, int ARow) {
    // Column 1 is the code column that codesIn reads; the click lands at the centre of that cell.
    doubleClick(AView->viewport(), AView->visualRect(AView->model()->index(ARow, 1)).center());
}

QStringList codesIn(const QTableView* AView) {
    QStringList codes;
    for (int row = 0; row < AView->model()->rowCount(); ++row) {
        codes << AView->model()->index(row, 1).data().toString();
    }
    return codes;
}

// Picks the class in the tree and types the search text, with real events.
void filterBy(TfrmTz4SelectArchItem* ADialog, const QString& AClass, const QString& AText) {
    QTreeWidget* tree = ADialog->TreeView_ItemClass;
    const QList<QTreeWidgetItem*> found =
        tree->findItems(AClass, Qt::MatchExactly | Qt::MatchRecursive);
    // ASSERT in a void helper only returns from the helper, so the caller carries on even when the
    // class is not found.
    ASSERT_EQ(found.size(), 1) << AClass.toStdString();
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {},
                      tree->visualItemRect(found.first()).center());
    // The old text is cleared by a real Backspace, so the filter reacts just as it does to the
    // operator.
    ADialog->Edit_Filter->selectAll();
    QTest::keyClick(ADialog->Edit_Filter, Qt::Key_Backspace);
    bool ascii = true;
    for (QChar c : AText) {
        // A single character at or above 0x80 sends the whole text as one input-method commit.
        ascii = ascii && c.unicode() < 0x80;
    }
    if (ascii) {
        QTest::keyClicks(ADialog->Edit_Filter, AText);
    } else {
        // Chinese comes from an input method: one commit, no key events.
        QInputMethodEvent commit;
        commit.setCommitString(AText);
        QApplication::sendEvent(ADialog->Edit_Filter, &commit);
        // Lets the dialog apply the filter before the caller reads the rows.
        QApplication::processEvents();
    }
}

void clickCell(TfrmQuenby& AWindow, int ARow, int AColumn) {
    QTest::mouseClick(
        AWindow.ListView1->viewport(), Qt::LeftButton, {},
        AWindow.ListView1->visualRect(AWindow.ListView1->model()->index(ARow, AColumn)).center());
}

// A click that comes through the window system, as the operator's does: a
// window that a modal window blocks does not get it.
void clickThroughWindow(QWidget* AWidget) {
    QWidget* top = AWidget->window();
    // The position is mapped into top-level coordinates because the event is aimed at the top
    // window's handle, not at the widget.
    QTest::mouseClick(top->windowHandle(), Qt::LeftButton, {},
                      AWidget->mapTo(top, AWidget->rect().center()));
}

// Barcodes in the form the PDF decoder reports them: the symbology, then the digits. These are the
// barcodes of RC001 and YP002.
const QString kKungPao = QStringLiteral("CODE-128:6901234500011");
const QString kOrangeJuice = QStringLiteral("CODE-128:6901234500080");

TFileLogger* mainLogger() {
    // The file logger registered for the main thread, whose settings the log cases check.
    return AppMgr()->GMM()->GetInstance<TFileLogger>(plat::mainThreadId(), QString());
}

} // namespace

// The window started as the program starts it, against a point-of-sale
// database of its own made from the small fixture.
class StartUpTest : public WindowTest {
protected:
    void SetUp() override {
        WindowTest::SetUp();
        // When no database server is available, m_db stays null and no fixture is loaded.
        m_pg = testsupport::pgServer();
        if (m_pg) {
            m_db = std::make_unique<PosDatabase>(*m_pg);
            // The schema has to exist before the fixture data can be loaded into it.
            m_db->load(QStringLiteral("schema.sql"));
            m_db->load(QStringLiteral("small.sql"));
        }
    }
    void TearDown() override {
        // The window is destroyed first, while the database it connected to still exists.
        m_window.reset();
        m_db.reset();
        WindowTest::TearDown();
    }

    // Shows the window and waits until its start-up step has run.
    TfrmQuenby& startUp() {
        m_window = std::make_unique<TfrmQuenby>();
        m_window->show();
        EXPECT_TRUE(waitUntil([this] {
            // Start-up is over once the init timer has stopped, the catalogue list exists and no
            // modal window remains, such as a message box that a script is still answering.
            return !m_window->Timer_Init->isActive() && m_window->FAllItemList &&
                   !QApplication::activeModalWidget();
        }));
        // Takes focus back so that later key events reach the window and not a closed dialog.
        m_window->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(m_window.get()));
        return *m_window;
    }

    std::optional<testsupport::PgServer> m_pg;
    std::unique_ptr<PosDatabase> m_db;
};

TEST_F(StartUpTest, ItemsArePickedCountedDeletedSavedAndRebuiltAfterAReconnect) {
    QUENBY_NEED_PG(pg);
    configure(m_db->connectionInfo(), QString());
    TfrmQuenby& w = startUp();
    // FData holds the rows of the print list.
    EXPECT_EQ(w.FData->Count(), 0); // no list file yet

    // New rows take the count beside "打印份数" at the moment of OK.
    w.Edit_PrintCount->selectAll();
    QTest::keyClicks(w.Edit_PrintCount, QStringLiteral("2"));
    GuiScript pick;
    pick.onModal<TfrmTz4SelectArchItem>([](TfrmTz4SelectArchItem* d) {
        QTableView* upper = d->ListView_UnSelect;
        filterBy(d, QStringLiteral("热菜"), QStringLiteral("gb"));
        ASSERT_EQ(codesIn(upper), QStringList{"RC001"});
        doubleClickRow(upper, 0);
        filterBy(d, QStringLiteral("主食"), QStringLiteral("yz"));
        ASSERT_EQ(codesIn(upper), QStringList{"ZS001"});
        doubleClickRow(upper, 0);
        // Row 1 of the selected list is ZS001 at this point, so the double click moves it back to
        // the upper list.
        doubleClickRow(d->ListView_Select, 1); // and back again
        filterBy(d, QStringLiteral("饮品"), QStringLiteral("橙汁"));
        ASSERT_EQ(codesIn(upper), QStringList{"YP002"});
        doubleClickRow(upper, 0);
        // Upper-case "YZ" finds the same item as "yz" above, so the filter ignores letter case.
        filterBy(d, QStringLiteral("主食"), QStringLiteral("YZ"));
        doubleClickRow(upper, 0);
        EXPECT_EQ(codesIn(d->ListView_Select), (QStringList{"RC001", "YP002", "ZS001"}));
        QTest::mouseClick(d->BitBtn1, Qt::LeftButton);
    });
    pick.start();
    QTest::mouseClick(w.Btn_SelectItem, Qt::LeftButton);
    EXPECT_TRUE(pick.finished());
    EXPECT_EQ(rowsOf(w), (QStringList{"RC001x2", "YP002x2", "ZS001x2"}));

    // A count edited in place, and a row deleted from its "删除" cell.
    w.activateWindow(); // back from the dialog, as the window system does it
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
    // A click on the count cell opens the inline editor; the click on another cell at the
    // clickCell call on row 0 commits the typed 3 to YP002.
    clickCell(w, 1, TfrmQuenby::colPrintCount);
    ASSERT_TRUE(w.Edit_ListViewCell->isVisible());
    w.Edit_ListViewCell->selectAll();
    QTest::keyClicks(w.Edit_ListViewCell, QStringLiteral("3"));
    clickCell(w, 0, 1);
    // Scrolls right so that the delete column is on screen and can take the click.
    w.ListView1->horizontalScrollBar()->setValue(w.ListView1->horizontalScrollBar()->maximum());
    clickCell(w, 2, TfrmQuenby::colDelete);
    EXPECT_EQ(rowsOf(w), (QStringList{"RC001x2", "YP002x3"}));

    GuiScript save;
    save.onModal<TfrmMessageDialogView>([](TfrmMessageDialogView* d) {
        EXPECT_EQ(d->Label_Caption->text(), QStringLiteral("保存成功"));
        d->BitBtn_1->click();
    });
    save.start();
    QTest::mouseClick(w.Btn_Save, Qt::LeftButton);
    EXPECT_TRUE(save.finished());

    // Unsaved counts give way to the file at the next connection, from which
    // an item that is no longer sellable drops out (the file still names it).
    QTest::mouseClick(w.Btn_SetPrintCount, Qt::LeftButton);
    EXPECT_EQ(rowsOf(w), (QStringList{"RC001x2", "YP002x2"}));
    // Takes RC001 out of sale behind the window's back, so the next catalogue read no longer has
    // it.
    testsupport::runPsql(*pg, m_db->name(),
                         QStringLiteral("UPDATE arch_item SET is_enable = FALSE"
                                        " WHERE id = 5000001001"));
    GuiScript reconnect;
    reconnect.onModal<TfrmConnectInfoView>([](TfrmConnectInfoView* d) {
        EXPECT_FALSE(d->Timer1->isActive()); // "配置" does not test by itself
        d->BitBtn1->click();
    });
    reconnect.start();
    QTest::mouseClick(w.Btn_ConnectInfo, Qt::LeftButton);
    EXPECT_TRUE(reconnect.finished());
    EXPECT_EQ(rowsOf(w), QStringList{"YP002x3"});
    // Reconnecting reloads the list from the file without writing it, so the disabled id is still
    // there.
    EXPECT_TRUE(fileBytes(listPath()).contains("5000001001"));
}

namespace {

// Each row as the catalogue object it stands for, by what its labels show:
// name, barcode, the plan's price and the size's price.
QStringList rowObjectsOf(const TfrmQuenby& AWindow) {
    QStringList rows;
    for (int i = 0; i < AWindow.FData->Count(); ++i) {
        // Item() is the catalogue object behind the row, so both prices and the barcode tell apart
        // objects that share an item.
        const TTz4ArchItem& item = *AWindow.FData->Items(i)->Item();
        rows << QStringList{item.ItemName(), item.Barcode(), item.Price().toString(),
                            item.SalePrice().toString()}
                    .join(QLatin1Char('|'));
    }
    return rows;
}

} // namespace

TEST_F(StartUpTest, EveryRowComesBackAsTheCatalogueObjectItWasSavedFrom) {
    QUENBY_NEED_PG(pg);
    configure(m_db->connectionInfo(), QString());
    TfrmQuenby& w = startUp();

    // 可乐 in 大 (two barcodes times two plans) and 小, and 酸菜鱼 in two
    // sizes that the catalogue names alike: seven objects of two items.
    GuiScript pick;
    pick.onModal<TfrmTz4SelectArchItem>([](TfrmTz4SelectArchItem* d) {
        QTableView* upper = d->ListView_UnSelect;
        filterBy(d, QStringLiteral("饮品"), QStringLiteral("kl"));
        ASSERT_EQ(codesIn(upper), QStringList(5, QStringLiteral("YP001")));
        // Each double click moves the current first row down, so five clicks take all five YP001
        // objects.
        for (int i = 0; i < 5; ++i) {
            doubleClickRow(upper, 0);
        }
        filterBy(d, QStringLiteral("热菜"), QStringLiteral("SCY"));
        ASSERT_EQ(codesIn(upper), QStringList(2, QStringLiteral("RC003")));
        doubleClickRow(upper, 0);
        doubleClickRow(upper, 0);
        QTest::mouseClick(d->BitBtn1, Qt::LeftButton);
    });
    pick.start();
    QTest::mouseClick(w.Btn_SelectItem, Qt::LeftButton);
    ASSERT_TRUE(pick.finished());
    const QStringList saved = rowObjectsOf(w);
    // Seven distinct strings show that every pick is a different catalogue object.
    ASSERT_EQ(QSet<QString>(saved.begin(), saved.end()).size(), 7)
        << saved.join(u' ').toStdString();

    EXPECT_EQ(saveByButton(w), QStringLiteral("保存成功"));

    const auto reconnect = [&w] {
        GuiScript script;
        script.onModal<TfrmConnectInfoView>([](TfrmConnectInfoView* d) { d->BitBtn1->click(); });
        script.start();
        QTest::mouseClick(w.Btn_ConnectInfo, Qt::LeftButton);
        EXPECT_TRUE(script.finished());
    };
    // Rows that come back equal and in the same order show the saved file identifies each object,
    // not just its item.
    reconnect();
    EXPECT_EQ(rowObjectsOf(w), saved);

    // A file of the two members alone gives each row the first object of
    // its item in catalogue order.
    writeFile(listPath(), "[{\"itemId\": 5000001004, \"printCount\": 1},"
                          " {\"itemId\": 5000001002, \"printCount\": 2}]");
    reconnect();
    ASSERT_EQ(rowsOf(w), (QStringList{"RC003x1", "YP001x2"}));
    for (int i = 0; i < w.FData->Count(); ++i) {
        const TTz4ArchItem* item = w.FData->Items(i)->Item();
        int first = 0;
        // Finds the first catalogue position with the same real item id; the row must hold that
        // very object, compared by pointer.
        while (w.FAllItemList->Items(first)->RealItemId() != item->RealItemId()) {
            ++first;
        }
        EXPECT_EQ(item, w.FAllItemList->Items(first)) << i;
    }
}

TEST_F(StartUpTest, ConfigCancelledKeepsAllAndAFailedReloadShowsItsErrorAndKeepsTheListFile) {
    QUENBY_NEED_PG(pg);
    configure(m_db->connectionInfo(), QString());
    writeFile(listPath(), "[{\"itemId\": 5000001001, \"printCount\": 2}]");
    TfrmQuenby& w = startUp();
    ASSERT_EQ(rowsOf(w), QStringList{"RC001x2"});
    // Kept to show that a cancelled dialog does not reload the catalogue.
    const TObjList<TTz4ArchItem>* catalogue = w.FAllItemList.get();

    GuiScript cancel;
    // BitBtn2 cancels the connection dialog.
    cancel.onModal<TfrmConnectInfoView>([](TfrmConnectInfoView* d) { d->BitBtn2->click(); });
    cancel.start();
    QTest::mouseClick(w.Btn_ConnectInfo, Qt::LeftButton);
    EXPECT_TRUE(cancel.finished());
    EXPECT_EQ(rowsOf(w), QStringList{"RC001x2"});
    EXPECT_EQ(w.FAllItemList.get(), catalogue);
    EXPECT_TRUE(w.isVisible());

    // Renaming the class table makes the next catalogue reload fail.
    testsupport::runPsql(*pg, m_db->name(),
                         QStringLiteral("ALTER TABLE arch_item_class RENAME TO gone"));
    auto errors = std::make_shared<QStringList>();
    GuiScript failing;
    failing.onModal<TfrmConnectInfoView>([](TfrmConnectInfoView* d) { d->BitBtn1->click(); });
    failing.acceptMessageBox(errors);
    failing.start();
    QTest::mouseClick(w.Btn_ConnectInfo, Qt::LeftButton);
    EXPECT_TRUE(failing.finished());
    ASSERT_EQ(errors->size(), 1) << "the failed reload is shown";
    EXPECT_TRUE(errors->first().contains(QStringLiteral("arch_item_class")))
        << errors->first().toStdString();
    // After the failed reload the rows, the table model and the class list are all empty.
    EXPECT_EQ(w.FData->Count(), 0);
    EXPECT_EQ(w.ListView1->model()->rowCount(), 0);
    EXPECT_EQ(w.FClassList, nullptr);

    // The list is empty only because the catalogue could not be read:
    // "保存" leaves the saved list as it is and says why.
    const QByteArray saved = fileBytes(listPath());
    EXPECT_EQ(testsupport::messageBoxTextOf([&] { QTest::mouseClick(w.Btn_Save, Qt::LeftButton); }),
              QStringLiteral("商品资料没有读取成功, 打印列表未保存, 已保存的列表保持不变。"
                             "请用\"配置\"重新连接后再保存。"));
    EXPECT_EQ(fileBytes(listPath()), saved);

    // With no class list, opening the picker is refused with its own message.
    const QString message =
        testsupport::messageBoxTextOf([&] { QTest::mouseClick(w.Btn_SelectItem, Qt::LeftButton); });
    EXPECT_EQ(message, QStringLiteral("传入的类别列表为空！"));

    // Once the catalogue can be read again, the saved list comes back.
    testsupport::runPsql(*pg, m_db->name(),
                         QStringLiteral("ALTER TABLE gone RENAME TO arch_item_class"));
    GuiScript again;
    again.onModal<TfrmConnectInfoView>([](TfrmConnectInfoView* d) { d->BitBtn1->click(); });
    again.start();
    QTest::mouseClick(w.Btn_ConnectInfo, Qt::LeftButton);
    EXPECT_TRUE(again.finished());
    // The list file kept through the failure gives back the RC001 row.
    EXPECT_EQ(rowsOf(w), QStringList{"RC001x2"});
}

TEST_F(StartUpTest, PrintsEveryRowOrOneRowAndDesignsOverTheSameLabels) {
    QUENBY_NEED_PG(pg);
    QUENBY_NEED_PRINTER(printer);
    configure(m_db->connectionInfo(), printer->printer);
    writeFile(listPath(), "[{\"itemId\": 5000001001, \"printCount\": 2},"
                          " {\"itemId\": 5000001008, \"printCount\": 3}]");
    TfrmQuenby& w = startUp();
    ASSERT_EQ(rowsOf(w), (QStringList{"RC001x2", "YP002x3"}));
    // The configured printer is chosen when the window starts.
    EXPECT_EQ(w.ComboBox_Prints->currentText(), printer->printer);
    EXPECT_TRUE(plat::isProtectedSecret(readSetting("Db", "Dbi-Pwd")));

    QStringList before = testsupport::pdfFiles(*printer);
    // One page per copy, in row order: two pages for RC001, then three for YP002.
    QTest::mouseClick(w.Btn_Print, Qt::LeftButton);
    EXPECT_EQ(nextJobBarcodes(*printer, before),
              (std::vector<QStringList>{
                  {kKungPao}, {kKungPao}, {kOrangeJuice}, {kOrangeJuice}, {kOrangeJuice}}));

    // The second row's print cell prints that row alone.
    w.ListView1->horizontalScrollBar()->setValue(w.ListView1->horizontalScrollBar()->maximum());
    before = testsupport::pdfFiles(*printer);
    QTest::mouseClick(
        w.ListView1->viewport(), Qt::LeftButton, {},
        w.ListView1->visualRect(w.ListView1->model()->index(1, TfrmQuenby::colPrint)).center());
    EXPECT_EQ(nextJobBarcodes(*printer, before),
              (std::vector<QStringList>{{kOrangeJuice}, {kOrangeJuice}, {kOrangeJuice}}));

    QStringList fields;
    // Matched by class name. The handler reads the field names under the data panel's first
    // top-level node, then closes the designer so the click returns.
    testsupport::whenModal("report::DesignerWindow", [&fields](QWidget* designer) {
        auto* panel = designer->findChild<QTreeWidget*>(QStringLiteral("dataPanel"));
        for (int i = 0; i < panel->topLevelItem(0)->childCount(); ++i) {
            fields << panel->topLevelItem(0)->child(i)->text(0);
        }
        designer->close();
    });
    QTest::mouseClick(w.Btn_PrintDes, Qt::LeftButton);
    EXPECT_EQ(fields, (QStringList{"编号", "名称", "英文名称", "其他名称", "规格", "条码",
                                   "标准价格", "销售价格", "备注"}));

    // With no template, printing stops with a message that names the path, and the rows stay as
    // they were.
    QFile::remove(templatePath());
    const QString message =
        testsupport::messageBoxTextOf([&] { QTest::mouseClick(w.Btn_Print, Qt::LeftButton); });
    EXPECT_EQ(message, QStringLiteral("打印样式文件[%1]不存在").arg(templatePath()));
    EXPECT_EQ(rowsOf(w), (QStringList{"RC001x2", "YP002x3"}));
}

TEST_F(StartUpTest, AListFileThatCannotBeReadOrHoldsNoRowsIsNamedAtStartUpAndKeptAsideByASave) {
    QUENBY_NEED_PG(pg);
    configure(m_db->connectionInfo(), QString());
    struct Case {
        const char* name;
        QByteArray file;
        QString message; // how the start-up's message begins
    };
    const Case cases[] = {
        {"a saved list of two rows cut after its first element",
         "\xEF\xBB\xBF[\r\n"
         "  {\r\n"
         "    \"itemId\":5000001001,\r\n"
         "    \"printCount\":2\r\n"
         "  },\r\n",
         QStringLiteral("读取打印列表文件[%1]失败[").arg(listPath())},
        {"members misspelt by hand", "[{\"itemid\": 5000001001, \"printcount\": 2}]",
         noRowsMessage(listPath())},
    };
    for (const Case& c : cases) {
        // Clears the list file and the .bak kept by the previous case.
        removeListFiles();
        writeFile(listPath(), c.file);
        auto errors = std::make_shared<QStringList>();
        GuiScript script;
        // Start-up shows one message box, which the script answers and records.
        script.acceptMessageBox(errors);
        script.start();
        TfrmQuenby& w = startUp();
        ASSERT_EQ(errors->size(), 1) << c.name;
        EXPECT_TRUE(errors->first().startsWith(c.message))
            << c.name << ": " << errors->first().toStdString();
        EXPECT_TRUE(w.isVisible());
        // The catalogue still loads even though the list file is unusable.
        EXPECT_GT(w.FAllItemList->Count(), 0);
        EXPECT_EQ(w.FData->Count(), 0);
        EXPECT_EQ(w.ListView1->model()->rowCount(), 0);
        // Start-up leaves the unreadable file as it found it.
        EXPECT_EQ(fileBytes(listPath()), c.file);

        // "保存" writes the list, and the bytes that could not be read stay
        // on disk under the name its message gives.
        const QString message = saveByButton(w);
        const QString kept = listPath() + QStringLiteral(".bak");
        EXPECT_EQ(message,
                  QStringLiteral("保存成功。原打印列表文件[%1]无法读取, 其内容已另存为[%2]。")
                      .arg(listPath(), kept))
            << c.name;
        EXPECT_EQ(fileBytes(kept), c.file) << c.name;
        // The new file is a byte order mark followed by an empty JSON array.
        EXPECT_EQ(fileBytes(listPath()), QByteArray("\xEF\xBB\xBF[]"));
        // Closed so that the next case starts a fresh window.
        m_window.reset();
    }
}

TEST_F(WindowTest, EscapeKeepsTheStartUpDialogAndCancelClosesTheWindowAndWritesNothing) {
    GuiScript script;
    script.onModal<TfrmConnectInfoView>([this](TfrmConnectInfoView* d) {
        // Without a configuration every setting is its default, and the
        // dialog does not test by itself.
        EXPECT_EQ(d->Edit_Ip->text(), QString());
        EXPECT_EQ(d->Edit_Db->text(), QString());
        // Default port when there is no configuration file.
        EXPECT_EQ(d->Edit_Port->text(), QStringLiteral("5432"));
        EXPECT_FALSE(d->Timer1->isActive());
        // Escape closes nothing: the dialog has no cancel button.
        EXPECT_TRUE(QTest::qWaitForWindowActive(d));
        // Escape is sent through the window handle, as the window system would deliver it.
        QTest::keyClick(d->windowHandle(), Qt::Key_Escape);
        QApplication::processEvents();
        EXPECT_TRUE(d->isVisible());
        EXPECT_TRUE(m_window->isVisible());
        // Cancelling the start-up dialog closes the main window as well.
        d->BitBtn2->click();
    });
    script.start();
    m_window = std::make_unique<TfrmQuenby>();
    m_window->show();
    EXPECT_TRUE(waitUntil([this, &script] { return script.finished() && !m_window->isVisible(); }));
    // Nothing is written when the start-up dialog is cancelled.
    EXPECT_FALSE(QFile::exists(configFile()));
    // Without a configuration the log goes to Main/ under the program folder.
    EXPECT_EQ(mainLogger()->GetConfig().rLogPath, inProgramDir("Main/"));
}

TEST_F(WindowTest, TheLibrarysWindowsShowNoWaitCursorWhileTheyWaitForTheOperator) {
    QUENBY_NEED_PRINTER(server); // the print dialog lists its printers
    TfrmQuenby& w = openWindow();
    loadCatalogue(w, 1);
    addRows(w, {{0, 1}});
    // With no printer chosen, "打印" opens the print dialog, which this case needs.
    ASSERT_EQ(w.ComboBox_Prints->currentText(), QString()); // "打印" asks for the printer
    struct Case {
        QPushButton* button;
        const char* window;
    };
    const Case cases[] = {{w.Btn_PrintDes, "report::DesignerWindow"},
                          {w.Btn_Print, "QPrintDialog"}};
    for (const Case& c : cases) {
        bool opened = false;
        const QCursor* shown = nullptr;
        testsupport::whenModal(c.window, [&](QWidget* AWindow) {
            opened = true;
            // Read while the window is open and waiting for the operator; nullptr means no
            // override cursor is shown.
            shown = QGuiApplication::overrideCursor();
            AWindow->close();
        });
        const QPoint at = c.button->mapTo(&w, c.button->rect().center());
        // Sent through the window handle at the button's position in window coordinates, as a real
        // click is.
        QTest::mouseClick(w.windowHandle(), Qt::LeftButton, {}, at);
        EXPECT_TRUE(opened) << c.window;
        EXPECT_EQ(shown, nullptr) << c.window << " showed the wait cursor";
        // Nothing may be left behind after the window closes either.
        EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr) << c.window;
    }
}

// A stored password that cannot be unprotected is named as such, and the
// dialog waits for the operator to type it again instead of testing without it.
TEST_F(WindowTest, AStoredPasswordThatCannotBeReadIsNamedAndAskedForAgain) {
    configure(TConnectionInfo::Create(
                  QStringLiteral("127.0.0.1"), 1, QStringLiteral("pos"), QStringLiteral("cashier"),
                  QLatin1String(plat::kSecretPrefix) + QStringLiteral("AAAA"), QString(), 5, 300),
              QString());
    auto shown = std::make_shared<QString>();
    GuiScript script;
    // The message about the password comes first, then the connection dialog; both handlers are
    // registered before start().
    script.onModal<TfrmMessageDialogView>([shown](TfrmMessageDialogView* d) {
        *shown = d->Label_Caption->text();
        d->BitBtn_1->click();
    });
    script.onModal<TfrmConnectInfoView>([](TfrmConnectInfoView* d) {
        EXPECT_FALSE(d->Timer1->isActive());
        EXPECT_EQ(d->Edit_Ip->text(), QStringLiteral("127.0.0.1"));
        // The unreadable password is not shown; the field waits for the operator to type it.
        EXPECT_EQ(d->Edit_Pwd->text(), QString());
        d->BitBtn2->click();
    });
    script.start();
    m_window = std::make_unique<TfrmQuenby>();
    m_window->show();
    EXPECT_TRUE(waitUntil([this, &script] { return script.finished() && !m_window->isVisible(); }));
    EXPECT_EQ(*shown, QStringLiteral("保存的密码已损坏, 请重新输入密码"));
}

// A stored time-out that no connection can take is named with its range
// before the dialog opens; the dialog then waits with the stored value for
// the operator instead of trying it on the server, and the corrected value
// is the one that connects and is stored.
TEST_F(StartUpTest, AStoredTimeOutTheDriverCannotTakeIsNamedAndAskedForAgain) {
    QUENBY_NEED_PG(pg);
    struct Case {
        const char* key;
        const char* stored;
        // A pointer to member selects, for each case, which edit box of the dialog holds the
        // stored time-out.
        QLineEdit* TfrmConnectInfoView::*edit;
        const char* message;
    };
    const Case cases[] = {
        {"ConnectTO", "-1", &TfrmConnectInfoView::Edit_LoginTimeout,
         "连接超时[-1]超出范围,应为0到2147483秒"},
        {"CommandTO", "-7", &TfrmConnectInfoView::Edit_CmdTimeout,
         "查询超时[-7]超出范围,应为0到2147483秒"},
    };
    for (const Case& c : cases) {
        // Rewrites a good configuration each round, then sets just the one bad key.
        configure(m_db->connectionInfo(), QString());
        writeSetting("Db", c.key, QString::fromUtf8(c.stored));
        auto shown = std::make_shared<QString>();
        GuiScript script;
        script.onModal<TfrmMessageDialogView>([shown](TfrmMessageDialogView* m) {
            *shown = m->Label_Caption->text();
            m->BitBtn_1->click();
        });
        // Captures the case by value, so the handler does not depend on the loop variable.
        script.onModal<TfrmConnectInfoView>([c](TfrmConnectInfoView* d) {
            EXPECT_FALSE(d->Timer1->isActive());
            QLineEdit* edit = d->*c.edit;
            EXPECT_EQ(edit->text(), QString::fromUtf8(c.stored));
            edit->setFocus();
            // Ctrl+A selects the text so that "30" replaces it.
            QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
            QTest::keyClicks(edit, QStringLiteral("30"));
            QTest::mouseClick(d->BitBtn1, Qt::LeftButton);
        });
        script.start();
        const TfrmQuenby& w = startUp();
        EXPECT_TRUE(script.finished()) << c.key;
        EXPECT_EQ(*shown, QString::fromUtf8(c.message));
        EXPECT_NE(w.FAllItemList, nullptr) << c.key;
        // The corrected value is the one stored after a successful connection.
        EXPECT_EQ(readSetting("Db", c.key), QStringLiteral("30"));
        m_window.reset();
    }
}

TEST_F(WindowTest, SavedPrinterIsChosenWithoutAWriteAndAPickIsWrittenAtOnce) {
    QUENBY_NEED_PRINTER(server);
    writeSetting("Printer", "PrinterName", QStringLiteral("no longer installed"));
    TfrmQuenby& first = openWindow();
    ASSERT_TRUE(first.ComboBox_Prints->findText(server->printer) >= 0);
    // A saved name that matches no installed printer leaves the combo box with no choice.
    EXPECT_EQ(first.ComboBox_Prints->currentIndex(), -1);
    EXPECT_EQ(first.ComboBox_Prints->currentText(), QString());
    first.ComboBox_Prints->setFocus();
    // Down picks an entry, and the pick is written to the file at once.
    QTest::keyClick(first.ComboBox_Prints, Qt::Key_Down);
    const QString picked = first.ComboBox_Prints->currentText();
    EXPECT_FALSE(picked.isEmpty());
    EXPECT_EQ(readSetting("Printer", "PrinterName"), picked);

    // Letter case does not matter, and choosing at start-up writes nothing.
    writeSetting("Printer", "PrinterName", server->printer.toLower());
    // Bytes taken before opening, to show that choosing at start-up writes nothing.
    const QByteArray before = fileBytes(configFile());
    TfrmQuenby& second = openWindow();
    // The lower-case saved name still selects the printer with its proper case.
    EXPECT_EQ(second.ComboBox_Prints->currentText(), server->printer);
    EXPECT_EQ(fileBytes(configFile()), before);
}

TEST_F(WindowTest, ALogThatCannotBeMadeIsReportedAndTheWindowIsSetUpAnyway) {
    // A file stands where the log folder would be made.
    writeSetting("Log", "Path", QStringLiteral("Quenby.fr3/logs"));
    auto errors = std::make_shared<QStringList>();
    GuiScript script;
    script.acceptMessageBox(errors);
    script.start();
    TfrmQuenby& w = openWindow();
    // The log failure is reported once, and set-up carries on.
    EXPECT_EQ(errors->size(), 1);
    ASSERT_NE(w.FData, nullptr);
    ASSERT_NE(w.FSelectList, nullptr);
    // The list still gets all of its columns and the window its title.
    EXPECT_EQ(w.ListView1->model()->columnCount(), 11);
    EXPECT_EQ(w.windowTitle(), QStringLiteral("Tz4条码打印工具"));

    // Without the configuration, InitLog falls back to the default log path, which is checked
    // next.
    QFile::remove(configFile());
    w.InitLog(); // the log of the cases that follow
    EXPECT_EQ(mainLogger()->GetConfig().rLogPath, inProgramDir("Main/"));
}

TEST_F(WindowTest, AClickOnPrintDuringAPrintStartsNoSecondJobAndCancelStopsThePrint) {
    QUENBY_NEED_PRINTER(server);
    TfrmQuenby& w = openWindow();
    loadCatalogue(w, 6);
    // 500 copies of each of six rows make the print run long enough to click during it.
    addRows(w, {{0, 500}, {1, 500}, {2, 500}, {3, 500}, {4, 500}, {5, 500}});
    w.ComboBox_Prints->setCurrentIndex(w.ComboBox_Prints->findText(server->printer));
    const size_t jobsBefore = testsupport::printJobs(server->printer).size();
    const QStringList pdfsBefore = testsupport::pdfFiles(*server);

    bool progressShown = false;
    testsupport::whenModal("QProgressDialog", [&](QWidget* progress) {
        progressShown = true;
        // These two clicks go through the window system while the progress dialog is modal, so the
        // main window never gets them.
        clickThroughWindow(w.Btn_Print);
        clickThroughWindow(w.Btn_Print);
        // The progress dialog's button cancels the print.
        clickThroughWindow(progress->findChild<QPushButton*>());
    });
    clickThroughWindow(w.Btn_Print);
    EXPECT_TRUE(progressShown);
    // Gives the print server time to record the job and its final state.
    QTest::qWait(2000);
    const auto jobs = testsupport::printJobs(server->printer);
    // Only the first click starts a job.
    ASSERT_EQ(jobs.size(), jobsBefore + 1) << "one job, not one per click";
    EXPECT_TRUE(jobs.back().state == 7 || jobs.back().state == 8) // canceled or aborted
        << "job state " << jobs.back().state;
    // A cancelled job leaves no PDF behind.
    EXPECT_EQ(testsupport::pdfFiles(*server), pdfsBefore);
}

TEST_F(WindowTest, APrintServerThatDoesNotAnswerIsReportedAtStartUp) {
    // The printer list request can never be answered, so it has to time out.
    QTcpServer silent; // accepts connections and never answers
    ASSERT_TRUE(silent.listen(QHostAddress::LocalHost));
    const QString address = QStringLiteral("127.0.0.1:%1").arg(silent.serverPort());
    testsupport::UseCupsServer use(address);
    auto errors = std::make_shared<QStringList>();
    GuiScript script;
    script.acceptMessageBox(errors);
    script.start();
    TfrmQuenby& w = openWindow();
    EXPECT_EQ(
        *errors,
        QStringList{
            QStringLiteral("无法读取打印机列表: 打印服务器[%1]在5秒内没有响应").arg(address)});
    // No printers are listed when the server does not answer.
    EXPECT_EQ(w.ComboBox_Prints->count(), 0);
}
