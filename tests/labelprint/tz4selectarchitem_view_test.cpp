// The item selection dialog, shown modally offscreen and driven with real
// mouse and key events over a small catalogue made here.
#include "labelprint/tz4selectarchitem_view.h"

#include "guiscript.h"
#include "platform/exception.h"

#include <QHeaderView>
#include <QInputMethodEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QSplitter>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <memory>

using testsupport::GuiScript;

namespace {

// A catalogue's classes in list order, with three that the tree leaves
// out: a small class before its big class, one under a small class, one
// whose big class is missing.
std::unique_ptr<TObjList<TTz4ArchItemClass>> classList() {
    // One row of the class table: id, parent id and name; a parent id of 0 makes a big class,
    // which shows as a top-level node in the tree.
    struct SaleItemClass {
        int64_t id;
        int64_t pid;
        const char* name;
    };
    // Order matters here: 米饭 (31) comes before its big class 主食 (3), and the expected tree then
    // shows 主食 without children, so a small class whose parent appears later in the list is
    // dropped.
    const SaleItemClass saleItemClasses[] = {
        {1, 0, "热菜"},  {2, 0, "饮品"}, {11, 1, "川菜"},   {12, 1, "本帮菜"}, {21, 2, "冷饮"},
        {31, 3, "米饭"}, {3, 0, "主食"}, {111, 11, "麻辣"}, {91, 9, "无主"},
    };
    auto list = std::make_unique<TObjList<TTz4ArchItemClass>>(true);
    // Each class is handed to the list as a raw pointer with release(), so it lives on after the
    // local pointer goes out of scope.
    for (const SaleItemClass& saleItemClass : saleItemClasses) {
        auto itemClass = TTz4ArchItemClass::Create();
        itemClass->FId = saleItemClass.id;
        itemClass->FPId = saleItemClass.pid;
        itemClass->FName = QString::fromUtf8(saleItemClass.name);
        list->Add(itemClass.release());
    }
    return list;
}

// Six items in catalogue order. YP001 and YP002 share the pinyin "kl", which lets one search match
// both colas, and RC003 carries prices that test rounding.
std::unique_ptr<TObjList<TTz4ArchItem>> itemList() {
    struct SaleItem {
        const char* code;
        const char* name;
        const char* size;
        const char* pinyin;
        int64_t big;
        int64_t small;
        int64_t price; // ten-thousandths
        int64_t salePrice;
    };
    // Prices are in ten-thousandths: 75000 shows as 7.50; 123450 shows as 12.35 because 12.345
    // rounds up; the sale price 40 shows as 0.00.
    const SaleItem saleItems[] = {
        {"RC001", "宫保鸡丁", "", "GBJD", 1, 11, 300000, 320000},
        {"RC002", "红烧肉", "", "HSR", 1, 12, 400000, 420000},
        {"YP001", "(大)可乐", "大", "kl", 2, 21, 75000, 80000},
        {"YP002", "(小)可乐", "小", "kl", 2, 21, 60000, 50000},
        {"ZS001", "扬州炒饭", "", "YZCF", 3, 31, 160000, 180000},
        {"RC003", "辣子鸡", "", "LZJ", 1, 11, 123450, 40},
    };
    auto list = std::make_unique<TObjList<TTz4ArchItem>>(true);
    // Counts items as they are built, so the nth item's barcode ends in n: the third item, YP001,
    // gets 6901234503.
    int barcode = 0;
    for (const SaleItem& saleItem : saleItems) {
        auto item = TTz4ArchItem::Create();
        item->FItemCode = QString::fromUtf8(saleItem.code);
        item->FItemName = QString::fromUtf8(saleItem.name);
        item->FSizeName = QString::fromUtf8(saleItem.size);
        item->FPinYin = QString::fromUtf8(saleItem.pinyin);
        item->FBarcode = QStringLiteral("690123450%1").arg(++barcode);
        item->FBigClassId = saleItem.big;
        item->FSmallClassId = saleItem.small;
        item->FPrice = plat::Currency{saleItem.price};
        item->FSalePrice = plat::Currency{saleItem.salePrice};
        list->Add(item.release());
    }
    return list;
}

// Returns the first item whose code matches exactly, or nullptr when none does.
TTz4ArchItem* byCode(const TObjList<TTz4ArchItem>& AList, const char* ACode) {
    for (int i = 0; i < AList.Count(); ++i) {
        if (AList.Items(i)->ItemCode() == QLatin1String(ACode)) {
            return AList.Items(i);
        }
    }
    return nullptr;
}

// Codes in list order, so comparisons also check the order.
QStringList codes(const TObjList<TTz4ArchItem>& AList) {
    QStringList result;
    for (int i = 0; i < AList.Count(); ++i) {
        result << AList.Items(i)->ItemCode();
    }
    return result;
}

// Reads the display text of one column for every row of the view's model, as the user would see
// it.
QStringList column(const QTableView* AView, int AColumn) {
    QStringList result;
    const QAbstractItemModel* model = AView->model();
    for (int row = 0; row < model->rowCount(); ++row) {
        result << model->index(row, AColumn).data().toString();
    }
    return result;
}

QStringList rowTexts(const QTableView* AView, int ARow) {
    QStringList result;
    const QAbstractItemModel* model = AView->model();
    for (int c = 0; c < model->columnCount(); ++c) {
        result << model->index(ARow, c).data().toString();
    }
    return result;
}

// visualRect gives viewport coordinates, so callers send mouse events to the view's viewport.
// Column 1 is the code column; any cell of the row would select the same row.
QPoint rowCenter(const QTableView* AView, int ARow) {
    return AView->visualRect(AView->model()->index(ARow, 1)).center();
}

// Text as an input method hands it over (Chinese is typed this way): no
// key events, one commit.
void commitText(QLineEdit* AEdit, const QString& AText) {
    // With no key press or release, this only shows what the dialog does when the text itself
    // changes. processEvents lets any queued handling run before the caller checks the list.
    QInputMethodEvent event;
    event.setCommitString(AText);
    QApplication::sendEvent(AEdit, &event);
    QApplication::processEvents();
}

// What the window system sends for a double click: press, release, double
// click, release.
void doubleClick(QWidget* AWidget, QPoint APos) {
    // The leading press and release select the row under the point before the double click
    // arrives, as they do on a real screen.
    QTest::mousePress(AWidget, Qt::LeftButton, {}, APos);
    QTest::mouseRelease(AWidget, Qt::LeftButton, {}, APos);
    QTest::mouseDClick(AWidget, Qt::LeftButton, {}, APos);
    QTest::mouseRelease(AWidget, Qt::LeftButton, {}, APos);
}

// Searches every level and returns the first exact match, or nullptr, which lets a test tell that
// a class was left out.
QTreeWidgetItem* node(QTreeWidget* ATree, const QString& AName) {
    const QList<QTreeWidgetItem*> found =
        ATree->findItems(AName, Qt::MatchExactly | Qt::MatchRecursive);
    return found.isEmpty() ? nullptr : found.first();
}

void clickNode(QTreeWidget* ATree, const QString& AName) {
    QTreeWidgetItem* item = node(ATree, AName);
    // An ASSERT in a helper returns only from the helper, so the calling test goes on after this
    // failure.
    ASSERT_NE(item, nullptr) << AName.toStdString();
    QTest::mouseClick(ATree->viewport(), Qt::LeftButton, {}, ATree->visualItemRect(item).center());
}

// The tree as "parent>child" and "parent" lines, in order.
QStringList treeLines(const QTreeWidget* ATree) {
    QStringList lines;
    for (int i = 0; i < ATree->topLevelItemCount(); ++i) {
        const QTreeWidgetItem* top = ATree->topLevelItem(i);
        lines << top->text(0);
        for (int j = 0; j < top->childCount(); ++j) {
            lines << top->text(0) + QLatin1Char('>') + top->child(j)->text(0);
            // Checks that the tree is two levels deep: 麻辣, under the small class 川菜, must not
            // appear as a grandchild.
            EXPECT_EQ(top->child(j)->childCount(), 0);
        }
    }
    return lines;
}

// Prices read with a decimal point here.
class SelectArchItemView : public ::testing::Test {
protected:
    void SetUp() override {
        // With the German locale the prices would read "7,50" and the expected texts would not
        // match.
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        m_classes = classList();
        m_items = itemList();
        // The same object is now in both lists; the dialog must show it only in the lower one.
        m_chosen.Add(byCode(*m_items, "YP002"));
    }
    // m_locale is built with the fixture, before SetUp changes the default, so this puts back the
    // locale that was in force before the test.
    void TearDown() override { QLocale::setDefault(m_locale); }

    const QLocale m_locale;
    std::unique_ptr<TObjList<TTz4ArchItemClass>> m_classes;
    std::unique_ptr<TObjList<TTz4ArchItem>> m_items;
    // Starts with YP002 from SetUp. ShowSelectArchItem writes the user's moves back into this
    // list.
    TObjList<TTz4ArchItem> m_chosen{false};
};

} // namespace

TEST_F(SelectArchItemView, OpensWithTheClassTreeEveryUnchosenItemAndTheChosenOnes) {
    GuiScript script;
    script.onModal<TfrmTz4SelectArchItem>([&](TfrmTz4SelectArchItem* d) {
        EXPECT_EQ(d->windowTitle(), QStringLiteral("选择品项"));
        EXPECT_EQ(d->size(), QSize(723, 486));
        EXPECT_EQ(d->font().pixelSize(), 12);
        EXPECT_EQ(d->Panel1->width(), 209);
        EXPECT_EQ(d->Panel3->height(), 35);
        EXPECT_EQ(d->Panel4->height(), 205);
        EXPECT_EQ(d->Panel6->height(), 41);
        EXPECT_EQ(d->Label2->text(), QStringLiteral("搜索:"));
        EXPECT_EQ(d->BitBtn1->text(), QStringLiteral("确定"));
        EXPECT_EQ(d->BitBtn2->text(), QStringLiteral("关闭"));
        EXPECT_FALSE(d->BitBtn1->isDefault() || d->BitBtn1->autoDefault());
        // Label1 holds the chosen count, then the count in the upper list: 1 chosen, 5 shown gives
        // "1-5"; later tests read "1-1" and "2-1".
        EXPECT_FALSE(d->Label1->isVisible());
        EXPECT_EQ(d->Label1->text(), QStringLiteral("1-5"));
        EXPECT_TRUE(d->Edit_Filter->text().isEmpty());

        // Of the nine classes, the three described above classList are missing, and 主食 has no
        // children.
        EXPECT_EQ(treeLines(d->TreeView_ItemClass),
                  QStringList({"热菜", "热菜>川菜", "热菜>本帮菜", "饮品", "饮品>冷饮", "主食"}));
        EXPECT_EQ(d->TreeView_ItemClass->indentation(), 19);

        for (QTableView* view : {d->ListView_UnSelect, d->ListView_Select}) {
            QStringList titles;
            QList<int> widths;
            for (int c = 0; c < view->model()->columnCount(); ++c) {
                titles << view->model()->headerData(c, Qt::Horizontal).toString();
                widths << view->horizontalHeader()->sectionSize(c);
            }
            EXPECT_EQ(titles, QStringList({"序号", "编号", "名称", "规格", "条码", "标准价格",
                                           "销售价格"}));
            EXPECT_EQ(widths, QList<int>({60, 100, 150, 50, 50, 100, 100}));
            EXPECT_EQ(view->rowHeight(0), 20);
        }
        // The chosen 小可乐 is only in the lower list.
        EXPECT_EQ(column(d->ListView_UnSelect, 1),
                  QStringList({"RC001", "RC002", "YP001", "ZS001", "RC003"}));
        // The first column is a 1-based row number, not an id: row index 2 shows "3".
        EXPECT_EQ(rowTexts(d->ListView_UnSelect, 2),
                  QStringList({"3", "YP001", "(大)可乐", "大", "6901234503", "7.50", "8.00"}));
        EXPECT_EQ(rowTexts(d->ListView_UnSelect, 4),
                  QStringList({"5", "RC003", "辣子鸡", "", "6901234506", "12.35", "0.00"}));
        EXPECT_EQ(rowTexts(d->ListView_Select, 0),
                  QStringList({"1", "YP002", "(小)可乐", "小", "6901234504", "6.00", "5.00"}));
        // Closing with BitBtn2 makes ShowSelectArchItem return false and leaves m_chosen as it
        // was.
        d->BitBtn2->click();
    });
    script.start();
    EXPECT_FALSE(ShowSelectArchItem(m_classes.get(), m_items.get(), m_chosen));
    EXPECT_TRUE(script.finished());
    EXPECT_EQ(codes(m_chosen), QStringList({"YP002"}));
    // The dialog only leaves classes out of the tree; it does not remove them from the caller's
    // list.
    EXPECT_EQ(m_classes->Count(), 9);
}

TEST_F(SelectArchItemView, ClassesAndTheSearchTextFilterTheUpperListOnEveryKeyRelease) {
    GuiScript script;
    script.onModal<TfrmTz4SelectArchItem>([&](TfrmTz4SelectArchItem* d) {
        QTreeWidget* tree = d->TreeView_ItemClass;
        QTableView* upper = d->ListView_UnSelect;
        // A big class limits the upper list to its items, including those of every small class
        // under it.
        clickNode(tree, QStringLiteral("热菜"));
        EXPECT_EQ(column(upper, 1), QStringList({"RC001", "RC002", "RC003"}));
        // Opened from the keyboard; the small class is then clicked.
        QTest::keyClick(tree, Qt::Key_Right);
        clickNode(tree, QStringLiteral("川菜"));
        EXPECT_EQ(column(upper, 1), QStringList({"RC001", "RC003"}));

        // Each key release refilters through a model reset: three letters give three resets, and
        // Key_Left, which changes no text, still gives a fourth.
        QSignalSpy resets(upper->model(), &QAbstractItemModel::modelReset);
        QTest::keyClicks(d->Edit_Filter, QStringLiteral("lzj"));
        EXPECT_EQ(resets.count(), 3);
        EXPECT_EQ(column(upper, 1), QStringList({"RC003"}));
        // One chosen item and one shown: "1-1".
        EXPECT_EQ(d->Label1->text(), QStringLiteral("1-1"));
        QTest::keyClick(d->Edit_Filter, Qt::Key_Left);
        EXPECT_EQ(resets.count(), 4);
        EXPECT_EQ(column(upper, 1), QStringList({"RC003"}));

        // Blanks around the text do not count; the class stays chosen.
        d->Edit_Filter->clear();
        // The text is now " ". Trimmed, it is empty, so the list still shows every item of 川菜.
        QTest::keyClick(d->Edit_Filter, Qt::Key_Space);
        // " 鸡" trims to "鸡", which is found in both 宫保鸡丁 and 辣子鸡.
        commitText(d->Edit_Filter, QStringLiteral("鸡"));
        EXPECT_EQ(column(upper, 1), QStringList({"RC001", "RC003"}));
        QTest::keyClick(d->Edit_Filter, Qt::Key_Space);
        EXPECT_EQ(column(upper, 1), QStringList({"RC001", "RC003"}));
        // The text is now " 鸡 丁". Only the outer blanks are trimmed, and "鸡 丁" is in no name, not
        // even in 宫保鸡丁.
        commitText(d->Edit_Filter, QStringLiteral("丁"));
        EXPECT_EQ(column(upper, 1), QStringList());

        d->Edit_Filter->clear();
        // Clearing alone sends no key release; this one makes the dialog filter again on the empty
        // text.
        QTest::keyClick(d->Edit_Filter, Qt::Key_Backspace);
        clickNode(tree, QStringLiteral("饮品"));
        // YP002 also belongs to 饮品 but is already chosen, so only YP001 shows.
        EXPECT_EQ(column(upper, 1), QStringList({"YP001"}));
        d->BitBtn1->click();
    });
    script.start();
    EXPECT_TRUE(ShowSelectArchItem(m_classes.get(), m_items.get(), m_chosen));
    EXPECT_TRUE(script.finished());
    // The last filter stays on the caller's list.
    EXPECT_EQ(codes(*m_items), QStringList({"YP001"}));

    // The next opening starts over: no class, no text.
    GuiScript again;
    again.onModal<TfrmTz4SelectArchItem>([&](TfrmTz4SelectArchItem* d) {
        EXPECT_TRUE(d->Edit_Filter->text().isEmpty());
        // The caller's list was left filtered to YP001 by the first session, yet all five unchosen
        // items show again.
        EXPECT_EQ(column(d->ListView_UnSelect, 1),
                  QStringList({"RC001", "RC002", "YP001", "ZS001", "RC003"}));
        d->BitBtn2->click();
    });
    again.start();
    EXPECT_FALSE(ShowSelectArchItem(m_classes.get(), m_items.get(), m_chosen));
}

TEST_F(SelectArchItemView, DoubleClicksMoveItemsBothWaysAndTheChangesStayAfterClosing) {
    GuiScript script;
    script.onModal<TfrmTz4SelectArchItem>([&](TfrmTz4SelectArchItem* d) {
        QTableView* upper = d->ListView_UnSelect;
        QTableView* lower = d->ListView_Select;
        // Row 1 is RC002. It is added to the end of the lower list, after YP002, and both lists
        // renumber from 1.
        doubleClick(upper->viewport(), rowCenter(upper, 1));
        EXPECT_EQ(column(upper, 1), QStringList({"RC001", "YP001", "ZS001", "RC003"}));
        EXPECT_EQ(column(lower, 1), QStringList({"YP002", "RC002"}));
        EXPECT_EQ(column(lower, 0), QStringList({"1", "2"}));

        // Back into the upper list at its place in the catalogue's order.
        doubleClick(lower->viewport(), rowCenter(lower, 0));
        // YP002 goes back between YP001 and ZS001, as in the catalogue, not to the end.
        EXPECT_EQ(column(upper, 1), QStringList({"RC001", "YP001", "YP002", "ZS001", "RC003"}));
        EXPECT_EQ(column(lower, 1), QStringList({"RC002"}));

        // The search ignores case: "KL" matches the pinyin "kl" of both colas.
        QTest::keyClicks(d->Edit_Filter, QStringLiteral("KL"));
        EXPECT_EQ(column(upper, 1), QStringList({"YP001", "YP002"}));
        // Row 1 of the filtered list is YP002, added after RC002.
        doubleClick(upper->viewport(), rowCenter(upper, 1));
        EXPECT_EQ(column(upper, 1), QStringList({"YP001"}));
        EXPECT_EQ(column(lower, 1), QStringList({"RC002", "YP002"}));

        // Below the last row nothing is selected: nothing moves.
        doubleClick(upper->viewport(), QPoint(20, upper->viewport()->height() - 5));
        doubleClick(lower->viewport(), QPoint(20, lower->viewport()->height() - 5));
        EXPECT_EQ(column(upper, 1), QStringList({"YP001"}));
        EXPECT_EQ(column(lower, 1), QStringList({"RC002", "YP002"}));
        // Two chosen, one shown: "2-1".
        EXPECT_EQ(d->Label1->text(), QStringLiteral("2-1"));

        // Escape does not close the dialog; the close box does.
        QTest::keyClick(d->Edit_Filter, Qt::Key_Escape);
        // The 100 ms delay gives Escape time to take effect. close() acts as the close box would,
        // and passing d as context means the call is dropped if the dialog is already gone.
        QTimer::singleShot(100, d, [d] {
            EXPECT_TRUE(d->isVisible());
            d->close();
        });
    });
    script.start();
    // Closing returns false, but the moves stay: m_chosen holds both items, and the caller's item
    // list keeps only the filtered upper list.
    EXPECT_FALSE(ShowSelectArchItem(m_classes.get(), m_items.get(), m_chosen));
    EXPECT_TRUE(script.finished());
    EXPECT_EQ(codes(m_chosen), QStringList({"RC002", "YP002"}));
    EXPECT_EQ(codes(*m_items), QStringList({"YP001"}));
}

TEST_F(SelectArchItemView, MissingListsFailBeforeTheDialogShows) {
    // A second class with id 2, the id of 饮品, must make the call fail with a duplicate error.
    auto duplicated = classList();
    auto twin = TTz4ArchItemClass::Create();
    twin->FId = 2;
    duplicated->Add(twin.release());
    struct Case {
        const TObjList<TTz4ArchItemClass>* classes;
        TObjList<TTz4ArchItem>* items;
        QString message;
    };
    // When both lists are missing, the class list is reported, so it is checked first.
    const Case cases[] = {
        {nullptr, m_items.get(), QStringLiteral("传入的类别列表为空！")},
        {nullptr, nullptr, QStringLiteral("传入的类别列表为空！")},
        {m_classes.get(), nullptr, QStringLiteral("传入的品项列表为空！")},
        {duplicated.get(), m_items.get(), QStringLiteral("Duplicates not allowed")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message.toStdString());
        bool shown = false;
        // If a modal dialog opened, its event loop would run this timer, which records that and
        // closes the dialog. Otherwise processEvents below runs it with no modal widget present.
        QTimer::singleShot(0, [&shown] {
            if (QWidget* modal = QApplication::activeModalWidget()) {
                shown = true;
                modal->close();
            }
        });
        try {
            ShowSelectArchItem(c.classes, c.items, m_chosen);
            ADD_FAILURE() << "no exception";
        } catch (const plat::Exception& e) {
            EXPECT_EQ(e.message(), c.message);
        }
        QApplication::processEvents();
        EXPECT_FALSE(shown);
    }
    // None of the failing calls touched the chosen list.
    EXPECT_EQ(codes(m_chosen), QStringList({"YP002"}));
}

TEST_F(SelectArchItemView, AnEmptyClassListGivesAnEmptyTree) {
    // An empty class list, unlike a null one, is accepted: the tree is empty and all five unchosen
    // items show.
    const TObjList<TTz4ArchItemClass> noClasses(true);
    GuiScript script;
    script.onModal<TfrmTz4SelectArchItem>([&](TfrmTz4SelectArchItem* d) {
        EXPECT_EQ(d->TreeView_ItemClass->topLevelItemCount(), 0);
        EXPECT_EQ(d->ListView_UnSelect->model()->rowCount(), 5);
        d->BitBtn1->click();
    });
    script.start();
    EXPECT_TRUE(ShowSelectArchItem(&noClasses, m_items.get(), m_chosen));
}

TEST(ArchItemPriceText, TwoDecimalsRoundedHalfAwayFromZeroWithTheUsersSeparator) {
    const QLocale before;
    // German uses a comma as the decimal separator, which shows that the text follows the default
    // locale.
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    const struct {
        int64_t tenThousandths;
        const char* text;
    } cases[] = {
        {300000, "30,00"}, {123450, "12,35"}, {123449, "12,34"},           {40, "0,00"},
        {-50, "-0,01"},    {-49, "0,00"},     {12345675000, "1234567,50"}, {0, "0,00"},
        {-75000, "-7,50"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ArchItemPriceText(plat::Currency{c.tenThousandths}), QString::fromUtf8(c.text))
            << c.tenThousandths;
    }
    // EXPECT failures do not end the test, so the locale is put back even when a case fails.
    QLocale::setDefault(before);
}
