/*
 * Tests the window's print list view and the controls around it, driving them with simulated mouse
 * and key events through Qt Test. Helpers find cell centres from the view's visual rectangles and
 * read the rows' codes and counts back from FData. FData, FSelectList and the view's model must
 * stay in step after every change. The cases cover the columns and their texts, the column hit
 * test, the delete and print cells, hover texts, the in-place count editor with its up-down, the
 * control that sets every count, and merging a selection dialog's result into the rows. Modal
 * dialogs are answered by GuiScript handlers started before the click that opens them.
 */
#include "labelprint/tz4selectarchitem_view.h"
#include "labelprint/updown.h"
#include "quenbywindow.h"

#include "guiscript.h"

#include <QGlyphRun>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QScrollBar>
#include <QTableView>
#include <QTextLayout>
#include <QToolButton>

#include <gtest/gtest.h>

using testsupport::GuiScript;

namespace {

QPoint cellCentre(const TfrmQuenby& AWindow, int ARow, int AColumn) {
    // The centre is in viewport coordinates, which is where mouse events on the viewport must be
    // sent.
    return AWindow.ListView1->visualRect(AWindow.ListView1->model()->index(ARow, AColumn)).center();
}

void clickCell(TfrmQuenby& AWindow, int ARow, int AColumn) {
    QTest::mouseClick(AWindow.ListView1->viewport(), Qt::LeftButton, {},
                      cellCentre(AWindow, ARow, AColumn));
}

// Double-clicks the row of a selection dialog list that shows the code.
void doubleClickCode(QTableView* AView, const QString& ACode) {
    // Column 1 of the dialog's list holds the code. A real pointer sends a press and a release
    // before the double-click event and a release after it, and the same sequence is sent here.
    for (int row = 0; row < AView->model()->rowCount(); ++row) {
        if (AView->model()->index(row, 1).data().toString() == ACode) {
            const QPoint at = AView->visualRect(AView->model()->index(row, 1)).center();
            QTest::mousePress(AView->viewport(), Qt::LeftButton, {}, at);
            QTest::mouseRelease(AView->viewport(), Qt::LeftButton, {}, at);
            QTest::mouseDClick(AView->viewport(), Qt::LeftButton, {}, at);
            QTest::mouseRelease(AView->viewport(), Qt::LeftButton, {}, at);
            return;
        }
    }
    // Reaching this point means no row shows the code. The test is marked failed but goes on.
    ADD_FAILURE() << "no row " << ACode.toStdString();
}

QStringList rowCodes(const TfrmQuenby& AWindow) {
    QStringList codes;
    for (int i = 0; i < AWindow.FData->Count(); ++i) {
        codes << AWindow.FData->Items(i)->Item()->ItemCode();
    }
    return codes;
}

QList<int> counts(const TfrmQuenby& AWindow) {
    QList<int> list;
    for (int i = 0; i < AWindow.FData->Count(); ++i) {
        list << AWindow.FData->Items(i)->PrintCount();
    }
    return list;
}

} // namespace

TEST_F(WindowTest, ListShowsEachRowsCellsOnDemand) {
    const QLocale locale;
    // The old default locale is kept and restored at the end, so later tests see their own locale.
    // English (US) fixes the decimal point in values such as 8.50.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates)); // a decimal point
    TfrmQuenby& w = openWindow();
    loadCatalogue(w, 3);
    addRows(w, {{0, 2}, {1, 3}});
    const QAbstractItemModel* model = w.ListView1->model();
    ASSERT_EQ(model->rowCount(), 2);
    const QStringList captions = {"序号",     "编号",     "名称", "规格", "条码", "标准价格",
                                  "销售价格", "打印份数", "备注", "删除", "打印"};
    // The widths add up to 900, with columns ending at 50, 150, 300, 350, 400, 500, 600, 700, 800,
    // 850 and 900. The hit-test cases below rely on these numbers.
    const int widths[] = {50, 100, 150, 50, 50, 100, 100, 100, 100, 50, 50};
    ASSERT_EQ(model->columnCount(), 11);
    for (int i = 0; i < 11; ++i) {
        EXPECT_EQ(model->headerData(i, Qt::Horizontal).toString(), captions[i]);
        EXPECT_EQ(w.ListView1->horizontalHeader()->sectionSize(i), widths[i]);
    }
    // Row 1 is numbered 2, counting from one. The two button cells are empty while the pointer is
    // not over them.
    const QStringList second = {"2", "C1", "菜品1", "大", "690000000001", "8.50", "9.00",
                                "3", "份", "",      ""};
    for (int i = 0; i < 11; ++i) {
        EXPECT_EQ(model->index(1, i).data().toString(), second[i]) << i;
    }
    EXPECT_EQ(w.ListView1->rowHeight(0), 20);
    EXPECT_EQ(w.windowTitle(), QStringLiteral("Tz4条码打印工具"));
    QLocale::setDefault(locale);
}

TEST_F(WindowTest, NamesBeyondTheBasicHanBlockShowTheirCharacters) {
    TfrmQuenby& w = openWindow();
    loadCatalogue(w, 1);
    // 𩽾𩾌 (U+29F7E, U+29F8C) lie in an extension block the window's font lacks.
    w.FAllItemList->Items(0)->FItemName = QStringLiteral("𩽾𩾌鱼");
    addRows(w, {{0, 1}});
    const QModelIndex name = w.ListView1->model()->index(0, 2);
    ASSERT_EQ(name.data().toString(), QStringLiteral("𩽾𩾌鱼"));

    // Laid out as the list draws its cells: no character falls on a font's
    // empty box (glyph 0).
    QTextLayout layout(name.data().toString(), w.ListView1->font());
    layout.beginLayout();
    layout.createLine();
    layout.endLayout();
    int glyphs = 0;
    for (const QGlyphRun& run : layout.glyphRuns()) {
        for (quint32 glyph : run.glyphIndexes()) {
            EXPECT_NE(glyph, 0u) << run.rawFont().familyName().toStdString();
            ++glyphs;
        }
    }
    // Each of the three characters maps to exactly one glyph, so each two-unit character was
    // shaped as one character.
    EXPECT_EQ(glyphs, 3);
}

TEST_F(WindowTest, ColumnHitTestCountsTheScrolledPartAndTheCurrentWidths) {
    TfrmQuenby& w = openWindow();
    w.resize(500, 419); // narrow enough to scroll 300 pixels
    loadCatalogue(w, 1);
    addRows(w, {{0, 1}});
    QApplication::processEvents();
    struct Case {
        int scroll;
        int x;
        int column;
    };
    // ListViewColumnAt adds the scroll offset to x before walking the widths. At scroll 300, x =
    // 10 becomes 310, inside column 3 (300 to 349), and x = -300 becomes 0. Left of 0 it returns
    // -1. Right of 900 it returns the last column, 10, where QTableView::columnAt returns -1.
    const Case cases[] = {{0, -1, -1},   {0, 0, 0},     {0, 49, 0},     {0, 50, 1},
                          {0, 299, 2},   {0, 300, 3},   {0, 849, 9},    {0, 850, 10},
                          {0, 5000, 10}, {300, 10, 3},  {300, -300, 0}, {300, -301, -1},
                          {300, 549, 9}, {300, 550, 10}};
    for (const Case& c : cases) {
        w.ListView1->horizontalScrollBar()->setValue(c.scroll);
        // This check confirms the window is narrow enough to scroll that far; otherwise the cases
        // with an offset would test nothing.
        ASSERT_EQ(w.ListView1->horizontalScrollBar()->value(), c.scroll);
        EXPECT_EQ(ListViewColumnAt(w.ListView1, c.x), c.column) << c.scroll << " " << c.x;
    }
    // A width the operator dragged counts.
    w.ListView1->horizontalScrollBar()->setValue(0);
    // After column 0 grows to 80, the boundary moves from 50 to 80, which shows the hit test reads
    // the header's current sizes.
    w.ListView1->horizontalHeader()->resizeSection(0, 80);
    EXPECT_EQ(ListViewColumnAt(w.ListView1, 79), 0);
    EXPECT_EQ(ListViewColumnAt(w.ListView1, 80), 1);
}

TEST_F(WindowTest, DeleteCellRemovesItsRowAtOnceAndTheRestRenumber) {
    TfrmQuenby& w = openWindow();
    loadCatalogue(w, 3);
    addRows(w, {{0, 1}, {1, 2}, {2, 3}});
    clickCell(w, 1, 3); // other cells do nothing
    EXPECT_EQ(rowCodes(w), (QStringList{"C0", "C1", "C2"}));
    clickCell(w, 1, TfrmQuenby::colDelete);
    EXPECT_EQ(rowCodes(w), (QStringList{"C0", "C2"}));
    EXPECT_EQ(w.ListView1->model()->rowCount(), 2);
    // The former third row now shows the serial number 2.
    EXPECT_EQ(w.ListView1->model()->index(1, 0).data().toString(), QStringLiteral("2"));
    EXPECT_EQ(w.FSelectList->IndexOf(w.FAllItemList->Items(1)), -1);
    EXPECT_EQ(w.FSelectList->Count(), 2);
    // The surviving C2 row keeps its count of 3, so deleting a row does not shift counts between
    // rows.
    EXPECT_EQ(w.FData->Items(1)->PrintCount(), 3);

    // Below the last row nothing is selected, so nothing is deleted.
    const QPoint below(cellCentre(w, 0, TfrmQuenby::colDelete).x(),
                       w.ListView1->rowViewportPosition(1) + 25);
    QTest::mouseClick(w.ListView1->viewport(), Qt::LeftButton, {}, below);
    EXPECT_EQ(w.FData->Count(), 2);
}

TEST_F(WindowTest, PrintCellAndTheSpaceRightOfTheLastColumnPrintTheirRow) {
    TfrmQuenby& w = openWindow();
    w.resize(1000, 419); // room right of the last column
    loadCatalogue(w, 2);
    addRows(w, {{0, 1}, {1, 1}});
    QApplication::processEvents();
    QFile::remove(templatePath()); // a print request then fails with its message
    const QString failure = QStringLiteral("打印样式文件[%1]不存在").arg(templatePath());

    // The template's error in a message box shows that the print cell started a print request for
    // its row.
    EXPECT_EQ(testsupport::messageBoxTextOf([&] { clickCell(w, 1, TfrmQuenby::colPrint); }),
              failure);

    const QPoint beyond(950, cellCentre(w, 0, 0).y());
    // Qt's own hit test finds no column at 950. A click there still prints the row, because
    // ListViewColumnAt treats it as the last column, the print column.
    ASSERT_EQ(w.ListView1->columnAt(beyond.x()), -1);
    EXPECT_EQ(testsupport::messageBoxTextOf(
                  [&] { QTest::mouseClick(w.ListView1->viewport(), Qt::LeftButton, {}, beyond); }),
              failure);
    // Printing removes no rows.
    EXPECT_EQ(w.FData->Count(), 2);
}

TEST_F(WindowTest, HoverShowsTheDeleteAndPrintTextsOfOneRow) {
    TfrmQuenby& w = openWindow();
    loadCatalogue(w, 3);
    addRows(w, {{0, 1}, {1, 1}, {2, 1}});
    // The view is scrolled fully right so the delete and print cells are in view.
    w.ListView1->horizontalScrollBar()->setValue(w.ListView1->horizontalScrollBar()->maximum());
    // Moves come through the window system, as the pointer's would.
    const auto move = [&w](QPoint AAt) {
        QTest::mouseMove(w.windowHandle(), w.ListView1->viewport()->mapTo(&w, AAt));
    };
    const auto texts = [&w] {
        return QStringList{QString::number(w.FListViewButtonItemIndex), w.FListViewDeleteButtonText,
                           w.FListViewPrintButtonText};
    };
    move(cellCentre(w, 1, 5));
    // A cell outside the button columns leaves FListViewButtonItemIndex at its starting value 0
    // and both texts empty.
    EXPECT_EQ(texts(), (QStringList{"0", "", ""}));
    move(cellCentre(w, 1, TfrmQuenby::colDelete));
    EXPECT_EQ(texts(), (QStringList{"1", "[删除]", ""}));
    EXPECT_EQ(w.ListView1->model()->index(1, TfrmQuenby::colDelete).data().toString(),
              QStringLiteral("[删除]"));
    // Only the hovered row's delete cell shows the text; row 0 stays empty.
    EXPECT_EQ(w.ListView1->model()->index(0, TfrmQuenby::colDelete).data().toString(), QString());
    move(cellCentre(w, 2, TfrmQuenby::colPrint));
    EXPECT_EQ(texts(), (QStringList{"2", "", "[打印]"}));
    // Below the rows nothing changes.
    move(QPoint(cellCentre(w, 0, 5).x(), w.ListView1->rowViewportPosition(2) + 30));
    EXPECT_EQ(texts(), (QStringList{"2", "", "[打印]"}));
    move(cellCentre(w, 2, 5));
    // Leaving the button columns clears both texts but keeps the last row index, 2.
    EXPECT_EQ(texts(), (QStringList{"2", "", ""}));
}

TEST_F(WindowTest, CountEditorStoresWhatWasTypedWhenItLosesTheFocus) {
    TfrmQuenby& w = openWindow();
    loadCatalogue(w, 2);
    addRows(w, {{0, 2}, {1, 3}});
    struct Case {
        const char* typed;
        int count;
    };
    // Letters give 0; a count is kept within the up-downs' bound.
    const Case cases[] = {{"abc", 0}, {"12", 12}, {"9999", 500}, {"-3", -3}, {"0x1F", 31}};
    for (const Case& c : cases) {
        // Each case reopens the editor on row 0 and replaces its whole text.
        clickCell(w, 0, TfrmQuenby::colPrintCount);
        ASSERT_TRUE(w.Edit_ListViewCell->isVisible());
        ASSERT_TRUE(w.Edit_ListViewCell->hasFocus());
        w.Edit_ListViewCell->selectAll();
        QTest::keyClicks(w.Edit_ListViewCell, QString::fromUtf8(c.typed));
        QTest::mouseClick(w.Edit_PrintCount, Qt::LeftButton); // another control takes the focus
        EXPECT_FALSE(w.Edit_ListViewCell->isVisible());
        EXPECT_FALSE(w.UpDown_RowPrintCount->isVisible());
        // The text is parsed when the editor loses focus. Letters give 0, 0x1F is read as
        // hexadecimal 31, 9999 becomes 500 and -3 is kept, so only the upper bound applies here.
        EXPECT_EQ(w.FData->Items(0)->PrintCount(), c.count) << c.typed;
        EXPECT_EQ(w.FData->Items(1)->PrintCount(), 3);
    }
    // The view shows the last case's 31.
    EXPECT_EQ(w.ListView1->model()->index(0, TfrmQuenby::colPrintCount).data().toString(),
              QStringLiteral("31"));
}

TEST_F(WindowTest, CountEditorSitsOnItsCellFollowsScrollsAndIgnoresEnterAndEscape) {
    TfrmQuenby& w = openWindow();
    loadCatalogue(w, 40);
    for (int i = 0; i < 40; ++i) {
        // Forty rows with counts 1 to 40 make the list scroll vertically.
        addRows(w, {{i, i + 1}});
    }
    clickCell(w, 4, TfrmQuenby::colPrintCount);
    const auto cellRect = [&w] {
        return w.ListView1->visualRect(w.ListView1->model()->index(4, TfrmQuenby::colPrintCount));
    };
    ASSERT_TRUE(w.Edit_ListViewCell->isVisible());
    EXPECT_EQ(w.Edit_ListViewCell->geometry(), cellRect());
    EXPECT_EQ(w.Edit_ListViewCell->text(), QStringLiteral("5"));
    EXPECT_EQ(w.UpDown_RowPrintCount->geometry().left(), cellRect().right() + 1);
    // Row 4's count is 5. The editor covers its cell, and the up-down starts just right of the
    // cell at the same position.
    EXPECT_EQ(w.UpDown_RowPrintCount->position(), 5);

    QTest::mouseClick(w.UpDown_RowPrintCount->upButton(), Qt::LeftButton);
    EXPECT_EQ(w.Edit_ListViewCell->text(), QStringLiteral("6"));
    QTest::keyClick(w.Edit_ListViewCell, Qt::Key_End);
    QTest::keyClicks(w.Edit_ListViewCell, QStringLiteral("7"));
    QTest::keyClick(w.Edit_ListViewCell, Qt::Key_Return);
    // Up steps 5 to 6, and End followed by 7 gives 67. Return and Escape neither store the count
    // nor close the editor.
    QTest::keyClick(w.Edit_ListViewCell, Qt::Key_Escape);
    EXPECT_TRUE(w.Edit_ListViewCell->isVisible());

    w.ListView1->verticalScrollBar()->setValue(3);
    // After scrolling, the editor is moved onto the cell's new place. The count stays 5 because
    // nothing is stored until focus leaves.
    w.ListView1->horizontalScrollBar()->setValue(120);
    EXPECT_TRUE(w.Edit_ListViewCell->isVisible());
    EXPECT_EQ(w.Edit_ListViewCell->geometry(), cellRect());
    EXPECT_EQ(w.Edit_ListViewCell->text(), QStringLiteral("67"));
    EXPECT_TRUE(w.Edit_ListViewCell->hasFocus());
    EXPECT_EQ(w.FData->Items(4)->PrintCount(), 5);

    clickCell(w, 6, 3); // another row: the edited row keeps what was typed
    EXPECT_FALSE(w.Edit_ListViewCell->isVisible());
    EXPECT_EQ(w.FData->Items(4)->PrintCount(), 67);
    // Row 6 keeps its own count of 7, so the edited value went to the row that opened the editor.
    EXPECT_EQ(w.FData->Items(6)->PrintCount(), 7);
}

TEST_F(WindowTest, KeysInTheCountEditorStepItsCountAndTheCountGoesToItsOwnRow) {
    TfrmQuenby& w = openWindow();
    loadCatalogue(w, 4);
    addRows(w, {{0, 2}, {1, 3}, {2, 4}, {3, 5}});
    struct Case {
        const char* typed;
        QList<QKeyCombination> keys;
        int count;
    };
    // Up and Down step within 1 to 500; no key takes the selection to
    // another row.
    const Case cases[] = {
        {"99", {Qt::Key_Down}, 98},
        {"99", {Qt::Key_Up}, 100},
        {"99", {Qt::Key_PageDown}, 99},
        {"99", {Qt::Key_PageUp}, 99},
        {"500", {Qt::Key_Up, Qt::Key_Up}, 500},
        {"2", {Qt::Key_Down, Qt::Key_Down}, 1},
        {"7", {Qt::Key_Down, Qt::Key_PageDown, Qt::Key_Up, Qt::Key_Up}, 8},
        {"99", {Qt::ControlModifier | Qt::Key_End}, 99},
        {"99", {Qt::ControlModifier | Qt::Key_Home}, 99},
        {"99", {Qt::ControlModifier | Qt::Key_Down}, 98},
    };
    // Row 1 is the only row expected to be selected after every key, so no key moves the
    // selection.
    const QModelIndexList opened{w.ListView1->model()->index(1, 0)};
    // Tracing the case for 7: Down gives 6, PageDown changes nothing, then two Ups give 8.
    // Likewise 500 with two Ups stays at 500, and 2 with two Downs stops at 1.
    for (const Case& c : cases) {
        clickCell(w, 1, TfrmQuenby::colPrintCount);
        ASSERT_TRUE(w.Edit_ListViewCell->hasFocus());
        // The operator's keys, through the window.
        QTest::keyClick(w.windowHandle(), Qt::Key_A, Qt::ControlModifier);
        for (const char* digit = c.typed; *digit; ++digit) {
            QTest::keyClick(w.windowHandle(), *digit);
        }
        for (QKeyCombination key : c.keys) {
            QTest::keyClick(w.windowHandle(), key.key(), key.keyboardModifiers());
        }
        EXPECT_EQ(w.Edit_ListViewCell->text(), QString::number(c.count)) << c.typed;
        EXPECT_TRUE(w.Edit_ListViewCell->hasFocus()) << c.typed;
        EXPECT_EQ(w.ListView1->selectionModel()->selectedRows(), opened) << c.typed;
        QTest::mouseClick(w.Edit_PrintCount, Qt::LeftButton); // elsewhere
        // Only row 1 changes; its neighbours keep 2, 4 and 5.
        EXPECT_EQ(counts(w), (QList<int>{2, c.count, 4, 5})) << c.typed;
    }
}

TEST_F(WindowTest, TheCountEditorsArrowsStepTheCountUnderTheMouse) {
    TfrmQuenby& w = openWindow();
    loadCatalogue(w, 2);
    addRows(w, {{0, 2}, {1, 499}});
    // A press and a release at the arrow's place in the window, which the
    // window system hands to whatever lies there.
    const auto press = [&w](QToolButton* AArrow) {
        const QPoint at = AArrow->mapTo(&w, AArrow->rect().center());
        QTest::mousePress(w.windowHandle(), Qt::LeftButton, {}, at);
        QTest::mouseRelease(w.windowHandle(), Qt::LeftButton, {}, at);
    };
    struct Case {
        int row;
        QList<bool> ups; // true: the up arrow, false: the down arrow
        QString shown;
    };
    // The up-down keeps to 1 to 500.
    const Case cases[] = {{0, {true, true, false}, QStringLiteral("3")},
                          {1, {true, true}, QStringLiteral("500")},
                          {0, {false, false, false, false}, QStringLiteral("1")}};
    // The cases run in order on the stored counts. Row 0 goes 2, 3, 4, 3. Row 1 goes from 499 to
    // 500 and stops there. Row 0 then goes from 3 to 2 and 1, and stays at 1.
    for (const Case& c : cases) {
        clickCell(w, c.row, TfrmQuenby::colPrintCount);
        // The arrows lie right of the count cell, in view once scrolled.
        w.ListView1->horizontalScrollBar()->setValue(w.ListView1->horizontalScrollBar()->maximum());
        // The arrows' centre must lie inside the viewport, or the press at that place would land
        // on another widget.
        ASSERT_TRUE(
            w.ListView1->viewport()->rect().contains(w.UpDown_RowPrintCount->geometry().center()));
        for (bool up : c.ups) {
            press(up ? w.UpDown_RowPrintCount->upButton() : w.UpDown_RowPrintCount->downButton());
            ASSERT_TRUE(w.Edit_ListViewCell->isVisible());
            // Pressing an arrow must not take the focus from the editor; if it did, the editor
            // would close and store the count too early.
            EXPECT_TRUE(w.Edit_ListViewCell->hasFocus());
        }
        EXPECT_EQ(w.Edit_ListViewCell->text(), c.shown);
        QTest::mouseClick(w.Edit_PrintCount, Qt::LeftButton); // the editor loses the focus
        EXPECT_EQ(w.FData->Items(c.row)->PrintCount(), c.shown.toInt());
        // The view is scrolled back so that the next case's clickCell finds its cell in view.
        w.ListView1->horizontalScrollBar()->setValue(0);
    }
}

TEST_F(WindowTest, SetPrintCountGivesEveryRowThePositionBesideIt) {
    TfrmQuenby& w = openWindow();
    loadCatalogue(w, 3);
    addRows(w, {{0, 2}, {1, 0}, {2, 9}});
    struct Case {
        const char* text; // typed into "打印份数"
        int count;
    };
    // Text outside 1 to 500 leaves the last valid position in force.
    const Case cases[] = {{"7", 7}, {"0", 7}, {"", 7}, {"600", 7}, {"500", 500}, {"12", 12}};
    for (const Case& c : cases) {
        w.Edit_PrintCount->clear();
        QTest::keyClicks(w.Edit_PrintCount, QString::fromUtf8(c.text));
        QTest::mouseClick(w.Btn_SetPrintCount, Qt::LeftButton);
        // Text in the edit counts only when it lies in range. Btn_SetPrintCount then gives every
        // row the up-down's position.
        EXPECT_EQ(counts(w), QList<int>(3, c.count)) << c.text;
    }
    QTest::keyClicks(w.Edit_PrintCount, QStringLiteral("x")); // digits only
    EXPECT_EQ(w.Edit_PrintCount->text(), QStringLiteral("12"));
    // The down arrow steps from the last valid value, 12, to 11.
    QTest::mouseClick(w.UpDown_PrintCount->downButton(), Qt::LeftButton);
    EXPECT_EQ(w.Edit_PrintCount->text(), QStringLiteral("11"));
    // The arrow keys in the edit step as the arrows do.
    QTest::mouseClick(w.Edit_PrintCount, Qt::LeftButton);
    QTest::keyClick(w.windowHandle(), Qt::Key_Up);
    QTest::keyClick(w.windowHandle(), Qt::Key_Up);
    QTest::keyClick(w.windowHandle(), Qt::Key_Down);
    // From 11, two Ups and one Down give 12.
    EXPECT_EQ(w.Edit_PrintCount->text(), QStringLiteral("12"));
}

TEST_F(WindowTest, TheSelectionIsMergedByItemIdentity) {
    TfrmQuenby& w = openWindow();
    loadCatalogue(w, 4);
    // Another catalogue object of item 901 (another price plan).
    auto twin = TTz4ArchItem::Create();
    twin->FRealItemId = 901;
    twin->FItemCode = QStringLiteral("C1-plan2");
    w.FAllItemList->Add(twin.release());
    addRows(w, {{0, 5}, {2, 7}});
    // The rows are C0 with 5 and C2 with 7. Items added later get the count in Edit_PrintCount, 3.
    w.Edit_PrintCount->setText(QStringLiteral("3"));

    struct Case {
        const char* name;
        std::function<void(TfrmTz4SelectArchItem*)> act;
        QStringList rows;
    };
    // The cases run in order on the same window. The third removes C0, keeps C2 with its count of
    // 7, and appends C1-plan2 and C1 with 3 each in the order they were picked, so both objects of
    // item 901 get rows of their own.
    const Case cases[] = {
        {"closed without OK: nothing changes",
         [](TfrmTz4SelectArchItem* d) {
             doubleClickCode(d->ListView_UnSelect, QStringLiteral("C3"));
             d->BitBtn2->click();
         },
         {"C0x5", "C2x7"}},
        {"OK without changes",
         [](TfrmTz4SelectArchItem* d) { d->BitBtn1->click(); },
         {"C0x5", "C2x7"}},
        {"a removed item loses its row, added ones come last in their order",
         [](TfrmTz4SelectArchItem* d) {
             doubleClickCode(d->ListView_Select, QStringLiteral("C0"));
             doubleClickCode(d->ListView_UnSelect, QStringLiteral("C1-plan2"));
             doubleClickCode(d->ListView_UnSelect, QStringLiteral("C1"));
             d->BitBtn1->click();
         },
         {"C2x7", "C1-plan2x3", "C1x3"}},
    };
    for (const Case& c : cases) {
        GuiScript script;
        script.onModal<TfrmTz4SelectArchItem>(c.act);
        script.start();
        QTest::mouseClick(w.Btn_SelectItem, Qt::LeftButton);
        // finished() confirms that the dialog opened and its handler ran to the end while the
        // modal loop was open.
        EXPECT_TRUE(script.finished()) << c.name;
        EXPECT_EQ(rowsOf(w), c.rows) << c.name;
        ASSERT_EQ(w.FSelectList->Count(), w.FData->Count());
        for (int i = 0; i < w.FData->Count(); ++i) {
            EXPECT_EQ(w.FSelectList->Items(i), w.FData->Items(i)->Item());
        }
        EXPECT_EQ(w.ListView1->model()->rowCount(), w.FData->Count());
    }

    // Without a class list the dialog does not open; the list stays.
    w.FClassList.reset();
    const QString message =
        testsupport::messageBoxTextOf([&] { QTest::mouseClick(w.Btn_SelectItem, Qt::LeftButton); });
    EXPECT_EQ(message, QStringLiteral("传入的类别列表为空！"));
    // The rows left by the last case are unchanged.
    EXPECT_EQ(rowsOf(w), (QStringList{"C2x7", "C1-plan2x3", "C1x3"}));
}
