/*
 * Drives the print library's exported calls through callExport and checks the windows they open.
 * whenModal hands each modal window to a callback that reads it and closes it, so the call can
 * return. A call's result is std::nullopt on success and the message text on failure. The tests
 * cover which data sets are bound to the print manager dialog and how malformed lists, templates
 * and options come back as messages. They also cover the preview's page count, the override cursor
 * while the library's windows are open, and the designer opening after a failed prepare.
 */
#include "drosselcall.h"

#include "tests/report/reporttesting.h"
#include "tests/report/xlsxreading.h"
#include "testservers.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QCursor>
#include <QDialog>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

using namespace drosseltest;
using reporttesting::Item;

namespace {

// A template of one static label that refers to no data set.
QString staticTemplate(const QTemporaryDir& dir) {
    // The file holds a 40 by 30 label with no margins as one line of XML.
    const QString path = dir.filePath(QStringLiteral("static.fr3"));
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    file.write("<LabelTemplate version=\"1\"><Page paper=\"Custom\" width=\"40\" height=\"30\" "
               "marginLeft=\"0\" marginTop=\"0\" marginRight=\"0\" marginBottom=\"0\"/>"
               "<Labels width=\"40\" height=\"30\"/><Text>固定文字</Text></LabelTemplate>");
    return path;
}

// Holds what inspectAndClose read from the print manager dialog.
struct Dialog {
    QString title;
    QString caption;
    QStringList buttons;
    QStringList dataSets;
};

// A copy of a text that may live in the library's constant data, which
// goes when the library is unloaded.
QString own(const QString& text) {
    // The QString pointer-and-length constructor copies the characters into new storage.
    return QString(text.constData(), text.size());
}

// What the print manager dialog shows once bound; the dialog is then closed
// with its close button.
Dialog inspectAndClose(QWidget* form) {
    Dialog seen;
    seen.title = own(form->findChild<QLabel*>(QStringLiteral("Label1"))->text());
    seen.caption = own(form->windowTitle());
    // The buttons are read in this order, so the expected list puts BitBtn5 before BitBtn4.
    for (const char* name : {"BitBtn1", "BitBtn2", "BitBtn3", "BitBtn5", "BitBtn4"}) {
        seen.buttons << own(form->findChild<QPushButton*>(QLatin1String(name))->text());
    }
    for (QObject* child : form->children()) {
        // Data sets bound to the dialog are its direct children of this class, and their object
        // names are the names they were bound under.
        if (child->inherits("report::ReportDataSet")) {
            seen.dataSets << own(child->objectName());
        }
    }
    // BitBtn4 is the close button; clicking it ends the modal dialog and lets callExport return.
    form->findChild<QPushButton*>(QStringLiteral("BitBtn4"))->click();
    return seen;
}

} // namespace

TEST(Drossel, BindsUsableElementsAndSkipsTheRestSilently) {
    auto data = threeItems();
    // Only Items, 条码打印 and _x1 may be bound. Each of these is skipped without a message: a name
    // already taken in any letter case, a name used by the dialog's own component, an empty, blank
    // or non-identifier name, a value that is not a packet, and a damaged packet.
    plat::Variant list = dataSetList({
        {text(QStringLiteral("Items")), packet(*data)},
        {text(QStringLiteral("ITEMS")), packet(*data)},   // taken, letter case ignored
        {text(QStringLiteral("report1")), packet(*data)}, // a component of the dialog
        {text(QString()), packet(*data)},
        {text(QStringLiteral("  ")), packet(*data)},
        {text(QStringLiteral("1abc")), packet(*data)}, // not an identifier
        {text(QStringLiteral("a b")), packet(*data)},
        {text(QStringLiteral("条码打印")), packet(*data)}, // Chinese letters count
        {text(QStringLiteral("NoPacket")), text(QStringLiteral("not a packet"))},
        {text(QStringLiteral("Broken")), plat::Variant::fromBytes("QDPK\x01")},
        {text(QStringLiteral("_x1")), packet(*data)},
    });
    Dialog seen;
    whenModal("TfrmPrintView", [&](QWidget* form) { seen = inspectAndClose(form); });
    // The first argument is the report name, which the dialog shows after its title prefix.
    EXPECT_EQ(callExport("VellumEx", text(QStringLiteral("条码打印")), text(kDefaultTemplate),
                         text(QStringLiteral("x")), plat::Variant::fromInt32(1), list),
              std::nullopt);
    EXPECT_EQ(seen.dataSets, (QStringList{QStringLiteral("Items"), QStringLiteral("条码打印"),
                                          QStringLiteral("_x1")}));
    EXPECT_EQ(seen.title, QStringLiteral("报表:条码打印"));
    EXPECT_EQ(seen.caption, QStringLiteral("打印管理器"));
    EXPECT_EQ(seen.buttons, (QStringList{QStringLiteral("报表打印 "), QStringLiteral("报表预览 "),
                                         QStringLiteral("报表设计 "), QStringLiteral("导出Excel"),
                                         QStringLiteral("关闭")}));
}

TEST(Drossel, MalformedListsEndTheCallWithTheirMessage) {
    auto data = threeItems();
    // The printer nowhere is never looked up, because each list failure below is reported instead
    // of a missing printer.
    const auto call = [&](const plat::Variant& list) {
        return callExport("VellumEx_Print", text(QStringLiteral("t")), text(kDefaultTemplate),
                          text(QStringLiteral("nowhere")), plat::Variant::fromInt32(1), list);
    };
    // A list that is text or empty, not an array, fails with the list message.
    EXPECT_EQ(call(text(QStringLiteral("条码打印"))), QStringLiteral("传入的数据集列表格式不正确"));
    EXPECT_EQ(call(plat::Variant()), QStringLiteral("传入的数据集列表格式不正确"));

    // The third element is no array: the whole call ends, though two were usable.
    plat::Variant list = plat::Variant::array(1, 3);
    list.setAt(1, element(text(QStringLiteral("a")), packet(*data)));
    list.setAt(2, element(text(QStringLiteral("b")), packet(*data)));
    list.setAt(3, text(QStringLiteral("c")));
    EXPECT_EQ(call(list), QStringLiteral("传入的数据集格式不正确"));

    // An element without its packet index.
    plat::Variant shortList = plat::Variant::array(1, 1);
    plat::Variant onlyName = plat::Variant::array(1, 1);
    onlyName.setAt(1, text(QStringLiteral("a")));
    shortList.setAt(1, std::move(onlyName));
    // Each element holds the name at index 1 and the packet at index 2, so a one-entry element
    // reports index 2 out of bounds.
    EXPECT_EQ(call(shortList), QStringLiteral("变体数组下标[2]越界"));
}

TEST(Drossel, TemplateAndOptionFailuresComeBackAsMessages) {
    QTemporaryDir dir;
    auto data = threeItems();
    const QString damaged = dir.filePath(QStringLiteral("damaged.fr3"));
    QFile file(damaged);
    file.open(QIODevice::WriteOnly);
    // The template stops inside an attribute, so it cannot be parsed.
    file.write("<LabelTemplate version=\"1\"><Text name=");
    file.close();
    const auto call = [&](const QString& tpl, const plat::Variant& printer,
                          const plat::Variant& copies) {
        return callExport("VellumEx_Print", text(QStringLiteral("t")), text(tpl), printer, copies,
                          labelList(*data));
    };
    const auto damagedMessage =
        call(damaged, text(QStringLiteral("x")), plat::Variant::fromInt32(1));
    // The damaged message carries details after its fixed start, so only the start is compared.
    // ASSERT_TRUE makes sure a message exists before it is dereferenced.
    ASSERT_TRUE(damagedMessage);
    EXPECT_TRUE(damagedMessage->startsWith(QStringLiteral("报表模板文件[%1]已损坏").arg(damaged)))
        << damagedMessage->toStdString();

    const QString missing = dir.filePath(QStringLiteral("missing.fr3"));
    EXPECT_EQ(call(missing, text(QStringLiteral("x")), plat::Variant::fromInt32(1)),
              QStringLiteral("报表模板文件[%1]不存在").arg(missing));

    PvVariant null = pv_null();
    // A null copy count fails on its conversion to an integer.
    EXPECT_EQ(call(kDefaultTemplate, text(QStringLiteral("x")), plat::Variant(null)),
              QStringLiteral("无法将类型为(Null)的变体转换为整数"));
    EXPECT_EQ(
        call(kDefaultTemplate, text(QStringLiteral("没有这台打印机")), plat::Variant::fromInt32(1)),
        QStringLiteral("打印机[没有这台打印机]不存在或没有安装"));
}

TEST(Drossel, PreviewOpensWithOnePagePerRollLabel) {
    auto data = threeItems();
    int pages = -1;
    whenModal("report::PreviewWindow", [&](QWidget* preview) {
        // Each of the three items' labels becomes one preview page.
        pages = preview->property("pageCount").toInt();
        preview->close();
    });
    EXPECT_EQ(callExport("VellumEx_Preview", text(QStringLiteral("条码打印")),
                         text(kDefaultTemplate), text(QString()), plat::Variant::fromInt32(1),
                         labelList(*data)),
              std::nullopt);
    EXPECT_EQ(pages, 3);

    // An empty list binds nothing; a template that needs no data still runs.
    QTemporaryDir dir;
    pages = -1;
    whenModal("report::PreviewWindow", [&](QWidget* preview) {
        pages = preview->property("pageCount").toInt();
        preview->close();
    });
    // The report and printer names are empty as well, and the call still succeeds.
    EXPECT_EQ(callExport("VellumEx_Preview", text(QString()), text(staticTemplate(dir)),
                         text(QString()), plat::Variant::fromInt32(1), plat::Variant::array(1, 0)),
              std::nullopt);
    EXPECT_EQ(pages, 1);
}

TEST(Drossel, TheLibrarysWindowsShowNoWaitCursorWhileTheyAreOpen) {
    auto data = threeItems();
    // The override cursor's shape, -1 for none, -2 before it was looked at.
    const auto cursor = [] {
        const QCursor* shown = QApplication::overrideCursor();
        return shown ? static_cast<int>(shown->shape()) : -1;
    };
    QApplication::setOverrideCursor(Qt::WaitCursor); // the caller's, as the program sets it
    int inDialog = -2;
    int inDesigner = -2;
    int afterDesign = -2;
    whenModal("TfrmPrintView", [&](QWidget* form) {
        inDialog = cursor();
        // This handler is registered inside the dialog's callback, so it waits for the designer
        // that the design button opens.
        whenModal("report::DesignerWindow", [&](QWidget* designer) {
            inDesigner = cursor();
            designer->close();
        });
        // BitBtn3 is the design button; the click returns once the designer is closed.
        form->findChild<QPushButton*>(QStringLiteral("BitBtn3"))->click();
        afterDesign = cursor();
        form->findChild<QPushButton*>(QStringLiteral("BitBtn4"))->click();
    });
    EXPECT_EQ(callExport("VellumEx", text(QStringLiteral("条码打印")), text(kDefaultTemplate),
                         text(QStringLiteral("x")), plat::Variant::fromInt32(1), labelList(*data)),
              std::nullopt);
    EXPECT_EQ(inDialog, -1);
    EXPECT_EQ(inDesigner, -1);
    EXPECT_EQ(afterDesign, -1) << "the design action ends on the default cursor";
    EXPECT_EQ(cursor(), Qt::WaitCursor) << "the caller's cursor is back for the caller to reset";
    // Every override cursor left on the stack is popped, so later tests start with none.
    while (QApplication::overrideCursor()) {
        QApplication::restoreOverrideCursor();
    }
}

TEST(Drossel, TheDesignerOpensAfterAFailedPrepareAndSaysWhy) {
    auto data = threeItems();
    struct Case {
        plat::Variant list;
        QString failure; // empty: none shown
    };
    // Without the data set that the template names the pages cannot be made.
    const Case cases[] = {
        {labelList(*data), QString()},
        {plat::Variant::array(1, 0),
         QStringLiteral(
             "报表准备失败: 报表模板的标签数据集[条码打印]不存在: 没有传入这个名称的数据集")},
    };
    for (const Case& c : cases) {
        bool opened = false;
        QString shown;
        whenModal("report::DesignerWindow", [&](QWidget* designer) {
            opened = true;
            // The label may be absent or hidden, and only visible text counts, so an empty string
            // means no failure was shown.
            auto* failure = designer->findChild<QLabel*>(QStringLiteral("prepareFailure"));
            if (failure && failure->isVisible()) {
                shown = own(failure->text());
            }
            designer->close();
        });
        EXPECT_EQ(callExport("VellumEx_Design", text(QStringLiteral("条码打印")),
                             text(kDefaultTemplate), text(QString()), plat::Variant::fromInt32(1),
                             c.list),
                  std::nullopt);
        EXPECT_TRUE(opened);
        EXPECT_EQ(shown, c.failure);
    }
}
