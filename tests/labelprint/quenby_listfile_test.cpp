/*
 * Tests how the window writes its print rows to a JSON list file and builds them back from one,
 * against a catalogue loaded into the window. Each test uses the WindowTest helpers: it opens the
 * window, loads a catalogue of N objects coded C0, C1 and so on, adds rows as (catalogue index,
 * count) pairs, and reads the rows back as code-x-count strings such as "C2x3". Saves end in a
 * modal message dialog, so a GuiScript handler is registered and started before the save that
 * opens it. After each load, expectListsAgree checks that FSelectList, FData and the view's model
 * still describe the same rows. The cases cover file order and counts, choosing among catalogue
 * objects of one item, copies kept of unreadable files, and failures.
 */
#include "labelprint/messagedialog_view.h"
#include "quenbywindow.h"

#include "guiscript.h"
#include "messageof.h"
#include "platform/exception.h"

#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <vector>

using testsupport::GuiScript;

namespace {

// The selection list follows the rows item for item, and the view shows
// one line per row.
void expectListsAgree(const TfrmQuenby& AWindow) {
    // Each index of FSelectList must hold the same catalogue object that its FData row points to,
    // so a change that rebuilds one list but not the other fails here. The ASSERT stops the test
    // before the loop could index past the shorter list.
    ASSERT_EQ(AWindow.FSelectList->Count(), AWindow.FData->Count());
    for (int i = 0; i < AWindow.FData->Count(); ++i) {
        EXPECT_EQ(AWindow.FSelectList->Items(i), AWindow.FData->Items(i)->Item());
    }
    EXPECT_EQ(AWindow.ListView1->model()->rowCount(), AWindow.FData->Count());
}

// Valid JSON that holds no row of a print list.
struct NoRows {
    const char* name;
    QByteArray file;
};
// Both the save test and the load test use these files. In the save test each one is kept aside as
// unreadable; in the load test each one fails with noRowsMessage. An empty array is not among
// them, because it loads as no rows without a failure.
const NoRows kNoRows[] = {
    {"an object", "{\"itemId\": 900, \"printCount\": 1}"},
    {"a list of numbers", "[900, 901]"},
    {"members misspelt", "[{\"itemid\": 900, \"printCount\": 1}, {\"itemId\": 901, \"count\": 2}]"},
};

} // namespace

TEST_F(WindowTest, SaveWritesTheRowsInOrderAndConfirms) {
    TfrmQuenby& w = openWindow();
    loadCatalogue(w, 3);
    // Row C2 with 3 labels comes first and C0 with 1 second, so the file must keep the order of
    // the list, not the order of the catalogue.
    addRows(w, {{2, 3}, {0, 1}});
    int confirmations = 0;
    GuiScript script;
    // The handler must be started before the click: the confirmation is modal, so the click does
    // not return until the dialog is closed. The hidden second button shows that the dialog is a
    // one-button notice.
    script.onModal<TfrmMessageDialogView>([&](TfrmMessageDialogView* d) {
        EXPECT_EQ(d->windowTitle(), QStringLiteral("提示"));
        EXPECT_EQ(d->Label_Caption->text(), QStringLiteral("保存成功"));
        EXPECT_FALSE(d->BitBtn_2->isVisible());
        ++confirmations;
        d->BitBtn_1->click();
    });
    script.start();
    QTest::mouseClick(w.Btn_Save, Qt::LeftButton);
    EXPECT_EQ(confirmations, 1);
    // After the two members that every reader knows, what tells the row's
    // catalogue object from the item's others.
    EXPECT_EQ(fileBytes(listPath()), QByteArray("\xEF\xBB\xBF"
                                                "[\r\n"
                                                "  {\r\n"
                                                "    \"itemId\":902,\r\n"
                                                "    \"printCount\":3,\r\n"
                                                "    \"itemSizeId\":1,\r\n"
                                                "    \"barcode\":\"690000000002\",\r\n"
                                                "    \"price\":9.5,\r\n"
                                                "    \"salePrice\":10\r\n"
                                                "  },\r\n"
                                                "  {\r\n"
                                                "    \"itemId\":900,\r\n"
                                                "    \"printCount\":1,\r\n"
                                                "    \"itemSizeId\":1,\r\n"
                                                "    \"barcode\":\"690000000000\",\r\n"
                                                "    \"price\":7.5,\r\n"
                                                "    \"salePrice\":8\r\n"
                                                "  }\r\n"
                                                "]"));

    // Reading the file just written gives the same two rows, so the loader accepts every member
    // the saver writes.
    w.LoadList(listPath());
    EXPECT_EQ(rowsOf(w), (QStringList{"C2x3", "C0x1"}));
    expectListsAgree(w);
}

TEST_F(WindowTest, AnEmptyListSavesAnEmptyArrayAndLoadsNoRows) {
    TfrmQuenby& w = openWindow();
    loadCatalogue(w, 1);
    GuiScript script;
    script.onModal<TfrmMessageDialogView>([](TfrmMessageDialogView* d) { d->BitBtn_1->click(); });
    script.start();
    w.SaveList(listPath());
    // With no rows the file holds only the three leading bytes and an empty array, with no line
    // breaks.
    EXPECT_EQ(fileBytes(listPath()), QByteArray("\xEF\xBB\xBF[]"));
    // A row is added first, so the load has to clear it. An empty array gives no rows and, unlike
    // the arrays in kNoRows, no failure.
    addRows(w, {{0, 1}});
    w.LoadList(listPath());
    EXPECT_EQ(rowsOf(w), QStringList());
    expectListsAgree(w);
}

TEST_F(WindowTest, LoadRebuildsTheRowsThatTheCatalogueStillSells) {
    TfrmQuenby& w = openWindow();
    loadCatalogue(w, 4);
    // A second catalogue object of item 901 (another price plan) comes
    // later: a saved row takes the first.
    auto twin = TTz4ArchItem::Create();
    twin->FRealItemId = 901;
    twin->FItemCode = QStringLiteral("C1-plan2");
    // The twin sits at index 4, after the four objects of loadCatalogue, so a first match by
    // itemId 901 finds C1 at index 1 instead.
    w.FAllItemList->Add(twin.release());
    struct Case {
        const char* name;
        QByteArray file; // nullptr: no file at all
        QStringList rows;
    };
    // Counts are stored as read, including 0 and -4, and only an upper bound applies: 2000000000
    // becomes 500, while 500 itself stays. An item id absent from the catalogue, such as 77, is
    // skipped without failing the load. So is any element that is not an object holding both
    // itemId and printCount.
    const Case cases[] = {
        {"no file", QByteArray(), {}},
        {"empty file", QByteArray(""), {}},
        {"file order, stored counts, twice the same item",
         "[{\"itemId\": 903, \"printCount\": 2}, {\"itemId\": 901, \"printCount\": 0},"
         " {\"itemId\": 903, \"printCount\": -4}, {\"itemId\": 900, \"printCount\": 500}]",
         {"C3x2", "C1x0", "C3x-4", "C0x500"}},
        {"items no longer sold are dropped",
         "[{\"itemId\": 77, \"printCount\": 1}, {\"itemId\":902, \"printCount\": 1}]",
         {"C2x1"}},
        {"elements without both members are dropped",
         "[{\"itemId\": 900}, {\"printCount\": 1}, 5, [1], {\"printCount\": 6, \"itemId\":902}]",
         {"C2x6"}},
        {"a count beyond the bound is kept within it",
         "[{\"itemId\": 900, \"printCount\": 2000000000}]",
         {"C0x500"}},
        {"without a byte-order mark, CR LF or indentation",
         "[{\"itemId\":901,\"printCount\":7}]",
         {"C1x7"}},
    };
    for (const Case& c : cases) {
        QFile::remove(listPath());
        // A null QByteArray marks the case with no file, while an empty non-null one writes a
        // zero-length file. Both load as no rows.
        if (!c.file.isNull()) {
            writeFile(listPath(), c.file);
        }
        addRows(w, {{0, 9}}); // replaced by what the file holds
        w.LoadList(listPath());
        EXPECT_EQ(rowsOf(w), c.rows) << c.name;
        expectListsAgree(w);
    }
    // In no case did the twin of item 901 enter the selection, since every row for item 901 took
    // the object at index 1.
    EXPECT_EQ(w.FSelectList->IndexOf(w.FAllItemList->Items(4)), -1);

    // A folder of that name is no list file either.
    QFile::remove(listPath());
    // mkpath makes a directory at the list file's path. The load treats it as no file: it throws
    // nothing and shows no message box.
    ASSERT_TRUE(QDir().mkpath(listPath()));
    addRows(w, {{0, 9}});
    EXPECT_NO_THROW(w.LoadList(listPath()));
    // The folder is removed before the checks, because removing a file path does not remove a
    // directory and the fixture's cleanup removes only files.
    QDir(listPath()).removeRecursively();
    EXPECT_EQ(rowsOf(w), QStringList());
    expectListsAgree(w);
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr); // no message on the way
}

TEST_F(WindowTest, LoadTakesTheObjectThatTheRowWasSavedFrom) {
    TfrmQuenby& w = openWindow();
    loadCatalogue(w, 1);
    // Item 901 in six catalogue objects, coded by their place: sizes 1 (two
    // plans, two barcodes), 3, and two that the catalogue names -1.
    struct Object {
        const char* code;
        int64_t sizeId;
        const char* barcode;
        int64_t price;
        int64_t salePrice;
    };
    // Currency values hold ten-thousandths, so A's price of 75000 matches a file price of 7.5 and
    // B's 70000 matches 7. A and B differ only in price, and A and C only in barcode.
    const Object objects[] = {
        {"A", 1, "B1", 75000, 80000},    {"B", 1, "B1", 70000, 80000},
        {"C", 1, "B2", 75000, 80000},    {"D", 3, "B3", 60000, 50000},
        {"E", -1, "B4", 480000, 500000}, {"F", -1, "B5", 480000, 600000},
    };
    for (const Object& o : objects) {
        auto item = TTz4ArchItem::Create();
        item->FRealItemId = 901;
        item->FItemCode = QString::fromLatin1(o.code);
        item->FItemSizeId = o.sizeId;
        item->FBarcode = QString::fromLatin1(o.barcode);
        item->FPrice = plat::Currency{o.price};
        item->FSalePrice = plat::Currency{o.salePrice};
        w.FAllItemList->Add(item.release());
    }
    struct Case {
        const char* name;
        const char* members; // after "itemId": 901 and "printCount": 1
        const char* code;
    };
    // Taken together the cases show the order of preference. With only the two members, or with a
    // size no object has, the item's first object A is taken. A matching size and barcode win over
    // the prices, so B2 with price 7 still picks C. With a new barcode the prices decide, so 7 and
    // 8 pick B. A changed price on the only size-3 object still picks D, and a sale price of 60
    // alone picks F over E.
    const Case cases[] = {
        {"every member agrees", R"("itemSizeId": 1, "barcode": "B1", "price": 7, "salePrice": 8)",
         "B"},
        {"every member agrees", R"("itemSizeId": 1, "barcode": "B2", "price": 7.5, "salePrice": 8)",
         "C"},
        {"every member agrees", R"("itemSizeId": 3, "barcode": "B3", "price": 6, "salePrice": 5)",
         "D"},
        {"sizes named alike", R"("itemSizeId": -1, "barcode": "B5", "price": 48, "salePrice": 60)",
         "F"},
        {"the two members alone", "", "A"},
        {"the plan's price changed",
         R"("itemSizeId": 3, "barcode": "B3", "price": 6.5, "salePrice": 5)", "D"},
        {"the barcode before the prices",
         R"("itemSizeId": 1, "barcode": "B2", "price": 7, "salePrice": 9)", "C"},
        {"a new barcode", R"("itemSizeId": 1, "barcode": "B9", "price": 7, "salePrice": 8)", "B"},
        {"the size no longer sold",
         R"("itemSizeId": 2, "barcode": "B7", "price": 1, "salePrice": 1)", "A"},
        {"the sale price alone", R"("salePrice": 60)", "F"},
    };
    for (const Case& c : cases) {
        // An empty members string adds nothing, so the element holds only itemId and printCount.
        const QByteArray members = *c.members ? QByteArray(", ") + c.members : QByteArray();
        writeFile(listPath(), "[{\"itemId\": 901, \"printCount\": 1" + members + "}]");
        w.LoadList(listPath());
        EXPECT_EQ(rowsOf(w), QStringList{QStringLiteral("%1x1").arg(QLatin1String(c.code))})
            << c.name << ": " << c.members;
        expectListsAgree(w);
    }

    // Saving and loading gives every row its own object back.
    w.FData->Clear();
    w.FSelectList->Clear();
    // Rows are added from the last catalogue object to the first, each with count index + 1. Every
    // object, the six of item 901 included, then appears once, in an order that a first-match
    // lookup would not give by chance.
    for (int i = w.FAllItemList->Count() - 1; i >= 0; --i) {
        addRows(w, {{i, i + 1}});
    }
    GuiScript script;
    script.onModal<TfrmMessageDialogView>([](TfrmMessageDialogView* d) { d->BitBtn_1->click(); });
    script.start();
    // The save writes each row's size, barcode and prices. The reload must therefore pick the same
    // object for every row and give back the identical list of codes and counts.
    w.SaveList(listPath());
    const QStringList saved = rowsOf(w);
    w.LoadList(listPath());
    EXPECT_EQ(rowsOf(w), saved);
    expectListsAgree(w);
}

TEST_F(WindowTest, ASaveKeepsTheBytesOfAListFileThatCannotBeReadBesideIt) {
    TfrmQuenby& w = openWindow();
    loadCatalogue(w, 2);
    addRows(w, {{1, 4}});
    const QString save = QStringLiteral("保存成功");
    const auto keptAs = [](const QString& AFile) {
        return QStringLiteral("保存成功。原打印列表文件[%1]无法读取, 其内容已另存为[%2]。")
            .arg(listPath(), AFile);
    };
    // The name .bak is already taken by an unrelated copy. The first copy this test keeps must
    // therefore be numbered .2.bak, and the earlier copy must survive every save.
    const QString older = listPath() + QStringLiteral(".bak");
    const QString second = listPath() + QStringLiteral(".2.bak");
    writeFile(older, "an earlier copy");
    struct Case {
        const char* name;
        QByteArray file;
        QString message;
        QString kept; // the copy of the file's bytes
    };
    // The cases run in order against one file. After the cut-off file is kept as .2.bak, the save
    // replaces it with readable rows, so the case without a file finds a readable file and gets
    // the plain confirmation. An empty file and an empty array also count as readable. Each
    // unreadable file takes the next free number: .3.bak for the non-JSON file, then .4.bak
    // onward.
    const Case cases[] = {
        {"cut off", "[{\"itemId\": 900, \"printCount\": 1}, {\"itemId\": ", keptAs(second), second},
        {"readable again after the save", {}, save, {}},
        {"empty, which reads as no rows", "", save, {}},
        {"not JSON", "itemId=900", keptAs(listPath() + QStringLiteral(".3.bak")),
         listPath() + QStringLiteral(".3.bak")},
        {"an empty list", "[]", save, {}},
    };
    std::vector<Case> all(std::begin(cases), std::end(cases));
    // Numbering for kNoRows continues after .3.bak. Its three entries use .4, .5 and .6, which
    // leaves copy at 7.
    int copy = 4;
    for (const NoRows& n : kNoRows) {
        const QString kept = listPath() + QStringLiteral(".%1.bak").arg(copy++);
        all.push_back({n.name, n.file, keptAs(kept), kept});
    }
    for (const Case& c : all) {
        if (!c.file.isNull()) {
            writeFile(listPath(), c.file);
        }
        EXPECT_EQ(saveByButton(w), c.message) << c.name;
        if (!c.kept.isEmpty()) {
            // The kept copy must hold the unreadable file byte for byte, not what the save wrote
            // over it.
            EXPECT_EQ(fileBytes(c.kept), c.file) << c.name;
        }
        // Each save wrote the window's one row, C1 with 4 labels, so the list file is readable
        // again after every case.
        w.LoadList(listPath());
        EXPECT_EQ(rowsOf(w), QStringList{"C1x4"}) << c.name;
    }
    EXPECT_EQ(fileBytes(older), "an earlier copy");
    // No save made a copy beyond the ones counted above.
    EXPECT_FALSE(QFile::exists(listPath() + QStringLiteral(".%1.bak").arg(copy)));
}

TEST_F(WindowTest, TheSecondCopyOfAListFileGoesBesideItInAFolderNamedLikeAPlaceholder) {
    TfrmQuenby& w = openWindow();
    loadCatalogue(w, 1);
    addRows(w, {{0, 2}});
    QTemporaryDir dir;
    // The folder's name holds %1 and %2, the same markers the message template uses, so the test
    // checks that these markers appear unchanged in the message. The two-argument arg in the
    // expectation substitutes both paths in one pass and does not rescan the text it inserted.
    const QString folder = dir.filePath(QStringLiteral("列表 %1 %2"));
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString file = folder + QStringLiteral("/Quenby.json");
    writeFile(file, "x");
    // An existing .bak beside this file pushes the new copy to .2.bak, just as beside the
    // program's own list file.
    writeFile(file + QStringLiteral(".bak"), "an earlier copy");
    QString message;
    GuiScript script;
    script.onModal<TfrmMessageDialogView>([&message](TfrmMessageDialogView* d) {
        message = d->Label_Caption->text();
        d->BitBtn_1->click();
    });
    script.start();
    w.SaveList(file);
    const QString kept = file + QStringLiteral(".2.bak");
    EXPECT_EQ(message, QStringLiteral("保存成功。原打印列表文件[%1]无法读取, 其内容已另存为[%2]。")
                           .arg(file, kept));
    EXPECT_EQ(fileBytes(kept), "x");
    EXPECT_EQ(fileBytes(file + QStringLiteral(".bak")), "an earlier copy");
}

TEST_F(WindowTest, AListFileThatCannotBeReadOrHoldsNoRowsFailsWithNoRowsAndStaysAsItWas) {
    TfrmQuenby& w = openWindow();
    loadCatalogue(w, 2);
    struct Case {
        const char* name;
        QByteArray file;
        QString failure; // how the message begins
    };
    // Only the start of this message is fixed. The part after the opening bracket holds the
    // parser's error text.
    const QString unreadable = QStringLiteral("读取打印列表文件[%1]失败[").arg(listPath());
    std::vector<Case> cases = {
        {"cut off", "[{\"itemId\": 900, \"printCount\": 1}, {\"itemId\": ", unreadable},
        {"not JSON", "x", unreadable},
    };
    for (const NoRows& n : kNoRows) {
        cases.push_back({n.name, n.file, noRowsMessage(listPath())});
    }
    for (const Case& c : cases) {
        writeFile(listPath(), c.file);
        // A row is added before each load. After the failure FData must be empty, so the load
        // drops the old rows even though it throws.
        addRows(w, {{0, 1}});
        // The returned text is compared only with the start of the expected message for the case.
        const QString failure = testsupport::messageOf([&] { w.LoadList(listPath()); });
        EXPECT_TRUE(failure.startsWith(c.failure)) << c.name << ": " << failure.toStdString();
        EXPECT_EQ(w.FData->Count(), 0) << c.name;
        expectListsAgree(w);
        // A failed load leaves the file's bytes as they were.
        EXPECT_EQ(fileBytes(listPath()), c.file) << c.name;
    }
}

TEST_F(WindowTest, AFailedSaveShowsTheErrorAndNoConfirmation) {
    TfrmQuenby& w = openWindow();
    loadCatalogue(w, 1);
    addRows(w, {{0, 1}});
    // A folder where the list file should be: it cannot be replaced.
    ASSERT_TRUE(QDir().mkpath(listPath()));
    // The click on Save raises the error in a message box instead of the confirmation dialog, and
    // the box's text is captured here.
    const QString message =
        testsupport::messageBoxTextOf([&] { QTest::mouseClick(w.Btn_Save, Qt::LeftButton); });
    EXPECT_TRUE(message.startsWith(QStringLiteral("无法创建文件[%1]").arg(listPath())))
        << message.toStdString();
    // The failed save left the folder in place. It is removed here because the fixture's cleanup
    // removes only files.
    EXPECT_TRUE(QFileInfo(listPath()).isDir());
    QDir(listPath()).removeRecursively();
}
