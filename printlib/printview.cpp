/*
 * Builds the print manager dialog by hand with fixed geometry, binds the caller's values to its
 * report and runs the button actions. BindData turns each element of the data-set list into a data
 * set read from a byte packet plus a report data set named after the element, skipping elements
 * whose packet or name is unusable. Button handlers run through runGuarded, which shows their
 * failures in a message box. RunPrintView ties it together for one export call: make the dialog,
 * bind, run the action, destroy.
 */
#include "printview.h"

#include "variantrules.h"

#include "report/output.h"
#include "report/reportdataset.h"
#include "report/ui/designer/designerwindow.h"
#include "report/ui/reportprint.h"

#include "platform/datapacket.h"
#include "platform/exception.h"
#include "platform/variantvalue.h"

#include <QAction>
#include <QApplication>
#include <QFileDialog>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QScopeGuard>
#include <QScreen>

#include <array>

namespace {

// The names the dialog's components bear. A report data set takes its
// data-set name as component name, so none of these can be one.
constexpr std::array kComponentNames{
    "Panel1",
    "Label1",
    "Panel2",
    "GroupBox1",
    "BitBtn1",
    "BitBtn2",
    "BitBtn3",
    "BitBtn5",
    "Panel3",
    "BitBtn4",
    "ActionList1",
    "Action_Print",
    "Action_Preview",
    "Action_Design",
    "Action_Export_Excel",
    "Action_Export_Word",
    "Action_Close",
    "ImageList1",
    "Report1",
    "Designer1",
    "SaveDialog1",
    "XLSExport1",
    "XLSXExport1",
};

// Sizes fonts in pixels rather than points, matching the dialog's fixed pixel geometry.
QFont formFont(int pixels) {
    QFont font(QStringLiteral("新宋体"));
    font.setPixelSize(pixels);
    return font;
}

QFrame* panel(QWidget* parent, const char* name, const QRect& place) {
    auto* frame = new QFrame(parent);
    frame->setObjectName(QLatin1String(name));
    frame->setFrameShape(QFrame::StyledPanel);
    frame->setGeometry(place);
    return frame;
}

QPushButton* button(QWidget* parent, const char* name, const QRect& place, QAction* action) {
    auto* b = new QPushButton(parent);
    b->setObjectName(QLatin1String(name));
    b->setGeometry(place);
    // A button shows its action's caption and image and runs it.
    const auto sync = [b, action] {
        b->setText(action->text());
        b->setIcon(action->icon());
        b->setEnabled(action->isEnabled());
    };
    // Applies the action's current state at once, before any change arrives.
    sync();
    // Resyncs on every change of the action, so disabling Action_Print during a print also greys
    // out its button.
    QObject::connect(action, &QAction::changed, b, sync);
    QObject::connect(b, &QPushButton::clicked, action, &QAction::trigger);
    return b;
}

// Trims what counts as blank around a printer name: spaces and control
// characters.
QString trimBlanks(const QString& text) {
    // Control characters count as blank too, so a name such as " \t\r\n" trims to empty.
    const auto blank = [](QChar c) {
        return c.isSpace() || c.category() == QChar::Other_Control;
    };
    qsizetype start = 0;
    qsizetype end = text.size();
    while (start < end && blank(text[start])) {
        ++start;
    }
    while (end > start && blank(text[end - 1])) {
        --end;
    }
    return text.mid(start, end - start);
}

} // namespace

TfrmPrintView::TfrmPrintView(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                          Qt::WindowCloseButtonHint) {
    setObjectName(QStringLiteral("frmPrintView"));
    setWindowTitle(QStringLiteral("打印管理器"));
    setFont(formFont(12));
    // The absolute geometries below all assume this 214 by 257 client area.
    setFixedSize(214, 257);
    QPalette colors = palette();
    colors.setColor(QPalette::WindowText, Qt::black);
    setPalette(colors);

    ActionList1 = new QObject(this);
    ActionList1->setObjectName(QStringLiteral("ActionList1"));
    // Actions are children of ActionList1, itself a child of the dialog, so they are destroyed
    // with it.
    const auto action = [this](const char* name, const QString& caption, int image) {
        auto* a = new QAction(printViewImage(image), caption, ActionList1);
        a->setObjectName(QLatin1String(name));
        return a;
    };
    Action_Print = action("Action_Print", QStringLiteral("报表打印 "), 0);
    Action_Preview = action("Action_Preview", QStringLiteral("报表预览 "), 1);
    Action_Design = action("Action_Design", QStringLiteral("报表设计 "), 2);
    Action_Export_Excel = action("Action_Export_Excel", QStringLiteral("导出Excel"), 3);
    Action_Export_Word = action("Action_Export_Word", QStringLiteral("导出Word "), 4);
    Action_Close = action("Action_Close", QStringLiteral("关闭"), 5);

    Panel1 = panel(this, "Panel1", QRect(0, 0, 214, 41));
    Panel1->setAutoFillBackground(true);
    QPalette white = Panel1->palette();
    white.setColor(QPalette::Window, Qt::white);
    Panel1->setPalette(white);
    Label1 = new QLabel(Panel1);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setFont(formFont(14));
    Label1->move(8, 12);

    Panel2 = panel(this, "Panel2", QRect(0, 41, 214, 175));
    GroupBox1 = new QGroupBox(Panel2);
    GroupBox1->setObjectName(QStringLiteral("GroupBox1"));
    GroupBox1->setGeometry(15, 10, 183, 155);
    BitBtn1 = button(GroupBox1, "BitBtn1", QRect(14, 12, 155, 25), Action_Print);
    BitBtn2 = button(GroupBox1, "BitBtn2", QRect(14, 43, 155, 25), Action_Preview);
    BitBtn3 = button(GroupBox1, "BitBtn3", QRect(14, 75, 155, 25), Action_Design);
    BitBtn5 = button(GroupBox1, "BitBtn5", QRect(14, 106, 155, 25), Action_Export_Excel);
    // Tab order follows the buttons from top to bottom.
    setTabOrder(BitBtn1, BitBtn2);
    setTabOrder(BitBtn2, BitBtn3);
    setTabOrder(BitBtn3, BitBtn5);

    Panel3 = panel(this, "Panel3", QRect(0, 216, 214, 41));
    BitBtn4 = button(Panel3, "BitBtn4", QRect(127, 9, 73, 25), Action_Close);

    SaveDialog1 = new QFileDialog(this);
    SaveDialog1->setObjectName(QStringLiteral("SaveDialog1"));

    // Every handler but Close runs through runGuarded, so its failure shows a message and leaves
    // the dialog open; Close runs directly.
    connect(Action_Print, &QAction::triggered, this,
            [this] { runGuarded([this] { Action_PrintExecute(); }); });
    connect(Action_Preview, &QAction::triggered, this,
            [this] { runGuarded([this] { Action_PreviewExecute(); }); });
    connect(Action_Design, &QAction::triggered, this,
            [this] { runGuarded([this] { Action_DesignExecute(); }); });
    connect(Action_Export_Excel, &QAction::triggered, this,
            [this] { runGuarded([this] { Action_Export_ExcelExecute(); }); });
    connect(Action_Close, &QAction::triggered, this, [this] { Action_CloseExecute(); });

    // Centers the dialog on the primary screen's usable area; with no screen it keeps its default
    // position.
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        move(screen->availableGeometry().center() - rect().center());
    }
}

TfrmPrintView::~TfrmPrintView() = default;

void TfrmPrintView::BindData(const PvVariant& ATitle, const PvVariant& ATemplateFile,
                             const PvVariant& APrinterName, const PvVariant& ACopies,
                             const PvVariant& ADataSetList) {
    // Checked before anything is changed, so a wrong list leaves the dialog as it was.
    if (ADataSetList.type != PV_ARRAY) {
        throw plat::Exception(QStringLiteral("传入的数据集列表格式不正确"));
    }
    const QString title = printlib::variantToText(ATitle);
    Label1->setText(QStringLiteral("报表:") + title);
    Label1->adjustSize();

    // Both lists are emptied before rebuilding, so they hold only this binding's entries.
    FDataSetList.clear();
    Report1.dataSets().clear();
    // The index is 64-bit so an upper bound of INT32_MAX ends the loop instead of overflowing.
    for (int64_t i = ADataSetList.v.array.lower; i <= ADataSetList.v.array.upper; ++i) {
        const PvVariant* element = pv_array_at(&ADataSetList, static_cast<int32_t>(i));
        // Elements that MakeReportDataSet skips are left out, so FDataSetList can be shorter than
        // the list.
        if (report::ReportDataSet* ds = MakeReportDataSet(*element)) {
            FDataSetList.append(ds);
        }
    }

    Report1.loadFromFile(printlib::variantToText(ATemplateFile));

    const QString printer = printlib::variantToText(APrinterName);
    Report1.printOptions.printer = printer;
    Report1.printOptions.copies = printlib::variantToInteger(ACopies);
    // The print dialog is offered only when the printer name is blank after trimming: " \t" shows
    // it, while any other name prints straight to that printer, stored untrimmed.
    Report1.printOptions.showDialog = trimBlanks(printer).isEmpty();
    Report1.printOptions.title = title;
}

report::ReportDataSet* TfrmPrintView::MakeReportDataSet(const PvVariant& AElement) {
    if (AElement.type != PV_ARRAY) {
        throw plat::Exception(QStringLiteral("传入的数据集格式不正确"));
    }
    // An element is itself an array with the name at index 1 and the packet at index 2, so its
    // bounds must cover 1 to 2.
    const PvVariant* name = pv_array_at(&AElement, 1);
    const PvVariant* packet = pv_array_at(&AElement, 2);
    if (!name || !packet) {
        // The message names the first missing index: 1 when the name is absent, else 2.
        throw plat::Exception(QStringLiteral("变体数组下标[%1]越界").arg(name ? 2 : 1));
    }

    std::unique_ptr<plat::DataSet> data;
    // A packet that is not bytes or cannot be read skips the element rather than failing the
    // binding.
    try {
        data = plat::readDataPacket(plat::variantBytes(*packet));
    } catch (const plat::Exception&) {
        return nullptr;
    }
    const plat::DataSet* client = data.get();
    // Kept from here on, even when the name checks below skip the element.
    m_clientDataSets.push_back(std::move(data));

    auto reportDataSet = std::make_unique<report::ReportDataSet>();
    try {
        const QString text = printlib::variantToText(*name);
        // setUserName runs before the name checks; on a rejected name this report data set is
        // deleted when reportDataSet goes out of scope, before it was appended to the report.
        reportDataSet->setUserName(text);
        // Names compare without letter case, so after "Orders" a later "orders", or any name such
        // as "panel1", is skipped.
        if (!report::isIdentifier(text) || componentNameTaken(text)) {
            return nullptr;
        }
        reportDataSet->setObjectName(text);
        reportDataSet->setDataSet(client);
        Report1.dataSets().append(reportDataSet.get());
    } catch (const plat::Exception&) {
        return nullptr;
    }
    // Parenting to the dialog makes it the owner before the unique_ptr lets go, and lets
    // componentNameTaken find this data set when later elements are checked.
    reportDataSet->setParent(this);
    return reportDataSet.release();
}

bool TfrmPrintView::componentNameTaken(const QString& name) const {
    for (const char* component : kComponentNames) {
        if (name.compare(QLatin1String(component), Qt::CaseInsensitive) == 0) {
            return true;
        }
    }
    // Only direct children are searched; MakeReportDataSet parents each accepted report data set
    // to the dialog.
    const auto made = findChildren<report::ReportDataSet*>(Qt::FindDirectChildrenOnly);
    return std::any_of(made.begin(), made.end(), [&](const report::ReportDataSet* ds) {
        return ds->objectName().compare(name, Qt::CaseInsensitive) == 0;
    });
}

// Only plat::Exception and std::exception are caught; anything else leaves the handler.
void TfrmPrintView::runGuarded(const std::function<void()>& handler) {
    QString message;
    try {
        handler();
        return;
    } catch (const plat::Exception& e) {
        message = e.message();
    } catch (const std::exception& e) {
        message = QString::fromUtf8(e.what());
    }
    // Reached only on failure; the message box is modal over this dialog.
    QMessageBox::critical(this, QApplication::applicationDisplayName(), message);
}

void TfrmPrintView::Action_PrintExecute() {
    // Clicks made while the print runs must not start a second one.
    Action_Print->setEnabled(false);
    // The guard also re-enables the action when preparing or printing throws.
    const auto enable = qScopeGuard([this] { Action_Print->setEnabled(true); });
    Report1.prepareReport();
    report::printReport(Report1, this);
}

// Shows whatever the report holds; unlike print and export it does not call prepareReport here.
void TfrmPrintView::Action_PreviewExecute() {
    report::showReport(Report1, this);
}

void TfrmPrintView::Action_DesignExecute() {
    // The wait cursor stays until the designer closes; then the default
    // cursor, whatever was shown before, and before any failure is shown.
    const auto defaultCursor = [] {
        while (QApplication::overrideCursor()) {
            QApplication::restoreOverrideCursor();
        }
    };
    // Set just before the designer runs; both exits below clear every override cursor.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    try {
        report::designReport(Report1, this);
    } catch (...) {
        defaultCursor();
        // Rethrown so runGuarded still reports the failure.
        throw;
    }
    defaultCursor();
}

void TfrmPrintView::Action_Export_ExcelExecute() {
    SaveDialog1->setAcceptMode(QFileDialog::AcceptSave);
    SaveDialog1->setDefaultSuffix(QStringLiteral("xlsx"));
    SaveDialog1->setNameFilter(QStringLiteral("*.xlsx (*.xlsx)"));
    // An existing file is overwritten without asking, and a name typed without extension gets
    // .xlsx.
    SaveDialog1->setOption(QFileDialog::DontConfirmOverwrite);
    // Cancelling, or accepting with no file, leaves the report unprepared and writes nothing.
    if (SaveDialog1->exec() != QDialog::Accepted || SaveDialog1->selectedFiles().isEmpty()) {
        return;
    }
    const QString fileName = SaveDialog1->selectedFiles().constFirst();
    // Prepared afresh for each export, so the file follows the current data and template.
    Report1.prepareReport();
    report::exportXlsx(*Report1.prepared(), fileName);
}

void TfrmPrintView::Action_CloseExecute() {
    // For a dialog run with exec, closing ends exec.
    close();
}

void RunPrintView(void*, const PvVariant& ATitle, const PvVariant& ATemplateFile,
                  const PvVariant& APrinterName, const PvVariant& ACopies,
                  const PvVariant& ADataSetList, const TPrintViewAction& AAction) {
    // The dialog goes, with every data set made for the call, whichever way
    // this ends.
    const auto form = std::make_unique<TfrmPrintView>();
    // A failure in binding or in the action propagates to the caller after the dialog is
    // destroyed; the first parameter is not used.
    form->BindData(ATitle, ATemplateFile, APrinterName, ACopies, ADataSetList);
    AAction(*form);
}
