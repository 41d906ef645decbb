#include "report/output.h"
#include "report/report.h"
#include "report/reportdataset.h"
#include "report/templatefile.h"
#include "report/ui/designer/datapanel.h"
#include "report/ui/designer/designdocument.h"
#include "report/ui/designer/designerwindow.h"

#include "modaldriver.h"
#include "tests/report/reporttesting.h"
#include "testservers.h"
#include "zoomsteps.h"

#include <QAbstractButton>
#include <QAction>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QDoubleSpinBox>
#include <QFile>
#include <QFontComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPicture>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollBar>
#include <QSpinBox>
#include <QStyleOptionSpinBox>
#include <QTemporaryDir>
#include <QTest>
#include <QToolBar>
#include <QWheelEvent>

#include <gtest/gtest.h>

using namespace report;
using testsupport::whenModal;

namespace {

// Types text a key at a time; QTest's key clicks know only ASCII.
void typeText(QWidget* widget, const QString& text) {
    for (QChar c : text) {
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
        QApplication::sendEvent(widget, &press);
        QKeyEvent release(QEvent::KeyRelease, 0, Qt::NoModifier, QString(c));
        QApplication::sendEvent(widget, &release);
    }
}

// Types text a key at a time through the window, as the keyboard does: the
// window hands each key to the widget with focus, or to a list of
// suggestions open over it, which passes it on.
void typeInWindow(QWidget* window, const QString& text) {
    for (QChar c : text) {
        QTest::sendKeyEvent(QTest::Click, window->windowHandle(), Qt::Key_unknown, QString(c),
                            Qt::NoModifier);
    }
}

const TextObject& asText(const ReportObject& object) {
    return static_cast<const TextObject&>(object);
}

// Clicks an arrow of a spin box (SC_SpinBoxUp or SC_SpinBoxDown), as the operator would.
void clickArrow(QAbstractSpinBox* box, QStyle::SubControl arrow) {
    QStyleOptionSpinBox option;
    option.initFrom(box);
    option.frame = box->hasFrame();
    option.buttonSymbols = box->buttonSymbols();
    option.subControls = QStyle::SC_SpinBoxUp | QStyle::SC_SpinBoxDown | QStyle::SC_SpinBoxFrame;
    const QRect place = box->style()->subControlRect(QStyle::CC_SpinBox, &option, arrow, box);
    QTest::mouseClick(box, Qt::LeftButton, {}, place.center());
}

// One notch of the mouse wheel, away from the operator.
void wheelUp(QWidget* widget) {
    const QPointF at = QRectF(widget->rect()).center();
    QWheelEvent wheel(at, widget->mapToGlobal(at), QPoint(), QPoint(0, 120), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(widget, &wheel);
}

// A designer over a copy of the default template in a folder of its own,
// bound to two items.
class Designer : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("labels")));
        path = dir.filePath(QStringLiteral("labels/Quenby.fr3"));
        ASSERT_TRUE(
            QFile::copy(testsupport::sourceDir() + QStringLiteral("/report/Quenby.fr3"), path));
        QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
        data = reporttesting::twoItemsDataSet();
        ds.setUserName(QStringLiteral("条码打印"));
        ds.setDataSet(data.get());
        report.dataSets().append(&ds);
        report.loadFromFile(path);
        window = std::make_unique<DesignerWindow>(report);
        window->show();
        QApplication::processEvents();
    }

    void TearDown() override {
        if (window && window->isVisible()) {
            // Leave without the save question.
            window->document().undoStack()->setClean();
            window->close();
        }
    }

    // Makes the designer the active window, so that its shortcuts take keys.
    void activate() {
        window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    }
    // Presses keys as the keyboard does: through the window, to the widget with focus.
    void press(const QKeySequence& keys) { QTest::keySequence(window->windowHandle(), keys); }
    bool markedUnsaved() const { return window->windowTitle().endsWith(QStringLiteral(" *")); }

    DesignDocument& doc() { return window->document(); }
    DesignCanvas* canvas() { return window->canvas(); }
    QAction* action(const char* name) { return window->findChild<QAction*>(QLatin1String(name)); }
    QDoubleSpinBox* spinBox(const char* name) {
        return window->findChild<QDoubleSpinBox*>(QLatin1String(name));
    }
    // The tool button that shows an action.
    QWidget* toolButton(const char* name) {
        for (QToolBar* bar : window->findChildren<QToolBar*>()) {
            if (QWidget* button = bar->widgetForAction(action(name))) {
                return button;
            }
        }
        return nullptr;
    }
    // The line the operator types in: a line edit of the panel, or that of an editable list.
    QLineEdit* textBox(const char* name) {
        QWidget* box = window->findChild<QWidget*>(QLatin1String(name));
        if (auto* combo = qobject_cast<QComboBox*>(box)) {
            return combo->lineEdit();
        }
        return qobject_cast<QLineEdit*>(box);
    }

    QPoint at(const QPointF& mm) const {
        return (window->canvas()->labelOrigin() + mm * window->canvas()->pixelsPerMm()).toPoint();
    }

    ReportObject* object(const QString& name) {
        const int index = doc().content().indexOf(name);
        return index < 0 ? nullptr : doc().content().objects[static_cast<size_t>(index)].get();
    }

    QByteArray fileContent() const {
        QFile file(path);
        file.open(QIODevice::ReadOnly);
        return file.readAll();
    }

    QTemporaryDir dir;
    QString path;
    std::unique_ptr<plat::DataSet> data;
    ReportDataSet ds;
    Report report;
    std::unique_ptr<DesignerWindow> window;
};

} // namespace

TEST_F(Designer, BuildsALabelThatSavesLoadsAndPrintsAsDesigned) {
    const QByteArray original = templateToXml(report.content());

    // A text object placed with the text tool.
    action("toolText")->trigger();
    QTest::mouseClick(canvas(), Qt::LeftButton, {}, at({2.2, 20.1}));
    ReportObject* text = object(QStringLiteral("Text1"));
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->geometry, QRectF(2, 20, 20, 5)); // snapped to the millimetre grid
    EXPECT_EQ(doc().current(), text);

    // Its text typed in the property panel, then a field from the data panel.
    auto* edit = window->findChild<QLineEdit*>(QStringLiteral("text"));
    edit->selectAll();
    typeText(edit, QStringLiteral("品名:"));
    QTest::keyClick(edit, Qt::Key_Return);
    auto* data = window->findChild<DataPanel*>();
    const auto fields =
        data->findItems(QStringLiteral("名称"), Qt::MatchExactly | Qt::MatchRecursive);
    ASSERT_EQ(fields.size(), 1);
    const QPoint field = data->visualItemRect(fields[0]).center();
    QTest::mouseClick(data->viewport(), Qt::LeftButton, {}, field);
    QTest::mouseDClick(data->viewport(), Qt::LeftButton, {}, field);
    EXPECT_EQ(text->expression(), QStringLiteral("品名:[条码打印.\"名称\"]"));

    // Moved with the keyboard: 1 mm steps, 0.1 mm with Ctrl.
    canvas()->setFocus();
    QTest::keyClick(canvas(), Qt::Key_Right);
    QTest::keyClick(canvas(), Qt::Key_Right);
    QTest::keyClick(canvas(), Qt::Key_Down, Qt::ControlModifier);
    QTest::keyClick(canvas(), Qt::Key_Down, Qt::ControlModifier);
    EXPECT_EQ(text->geometry.topLeft(), QPointF(4, 20.2));

    // Undo and redo through their shortcuts.
    QTest::keyClick(window.get(), Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(text->geometry.topLeft(), QPointF(4, 20.1));
    QTest::keyClick(window.get(), Qt::Key_Z, Qt::ControlModifier);
    QTest::keyClick(window.get(), Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(text->geometry.topLeft(), QPointF(3, 20));
    action("redo")->trigger();
    action("redo")->trigger();
    action("redo")->trigger();
    EXPECT_EQ(text->geometry.topLeft(), QPointF(4, 20.2));

    // The barcode's symbology changed in the property panel.
    ReportObject* code = object(QStringLiteral("条码"));
    QTest::mouseClick(canvas(), Qt::LeftButton, {}, at({35, 27})); // beside the new text
    ASSERT_EQ(doc().current(), code);
    auto* symbology = window->findChild<QComboBox*>(QStringLiteral("symbology"));
    ASSERT_EQ(symbology->currentText(), QStringLiteral("Code 128"));
    QTest::keyClick(symbology, Qt::Key_Down);
    EXPECT_EQ(symbology->currentText(), QStringLiteral("EAN-13"));
    EXPECT_EQ(static_cast<BarcodeObject*>(code)->symbology, Symbology::Ean13);
    EXPECT_TRUE(window->windowTitle().endsWith(QStringLiteral(" *")));

    // Saved with Ctrl+S, then read back as any caller would.
    QTest::keyClick(window.get(), Qt::Key_S, Qt::ControlModifier);
    EXPECT_TRUE(doc().undoStack()->isClean());
    const ReportTemplate saved = loadTemplate(path);
    EXPECT_EQ(templateToXml(saved), templateToXml(doc().content()));
    EXPECT_EQ(templateToXml(report.content()), templateToXml(saved));
    ASSERT_EQ(saved.objects.size(), 6u);
    const auto& savedText = static_cast<const TextObject&>(*saved.objects.back());
    EXPECT_EQ(savedText.name, QStringLiteral("Text1"));
    EXPECT_EQ(savedText.geometry, QRectF(4, 20.2, 20, 5));
    EXPECT_EQ(savedText.text, QStringLiteral("品名:[条码打印.\"名称\"]"));
    EXPECT_EQ(static_cast<const BarcodeObject&>(*saved.objects[4]).symbology, Symbology::Ean13);
    // Nothing else moved.
    ReportTemplate untouched =
        loadTemplate(testsupport::sourceDir() + QStringLiteral("/report/Quenby.fr3"));
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(objectsToXml({saved.objects[i].get()}),
                  objectsToXml({untouched.objects[i].get()}));
    }
    EXPECT_NE(templateToXml(saved), original);

    // Filled with the data, the label shows the field's value and the new barcode.
    const PreparedReport prepared = prepareReport(saved, {&ds});
    QTemporaryDir out;
    exportPdf(prepared, out.filePath(QStringLiteral("labels.pdf")));
    const QString pdfText = testsupport::pdfText(out.filePath(QStringLiteral("labels.pdf")));
    EXPECT_TRUE(pdfText.contains(QStringLiteral("品名:宫保鸡丁"))) << pdfText.toStdString();
    EXPECT_TRUE(pdfText.contains(QStringLiteral("品名:鱼香肉丝"))) << pdfText.toStdString();
    const auto pages =
        reporttesting::decodePdfPages(out.filePath(QStringLiteral("labels.pdf")), out.path());
    ASSERT_EQ(pages.size(), 2u);
    EXPECT_EQ(pages[0], QStringList{QStringLiteral("EAN-13:6901234567892")});
}

TEST_F(Designer, ADragIsOneUndoStepAndResizingFollowsTheHandles) {
    ReportObject* name = object(QStringLiteral("名称"));
    const QRectF start = name->geometry;
    const int steps = doc().undoStack()->count();
    const QPoint from = at(start.center());
    QTest::mousePress(canvas(), Qt::LeftButton, {}, from);
    for (int i = 1; i <= 5; ++i) {
        QTest::mouseMove(canvas(), from + QPoint(0, i * 6));
    }
    QTest::mouseRelease(canvas(), Qt::LeftButton, {}, from + QPoint(0, 30));
    const double moved = 30 / canvas()->pixelsPerMm();
    EXPECT_NEAR(name->geometry.top(), start.top() + moved, 1.0);
    EXPECT_EQ(name->geometry.size(), start.size());
    EXPECT_EQ(doc().undoStack()->count(), steps + 1);
    action("undo")->trigger();
    EXPECT_EQ(name->geometry, start);

    // The bottom right handle, with snapping off, takes the size to a tenth of a millimetre.
    action("snap")->trigger();
    QTest::mouseClick(canvas(), Qt::LeftButton, {}, at(start.center()));
    QTest::mousePress(canvas(), Qt::LeftButton, {}, at(start.bottomRight()));
    QTest::mouseMove(canvas(), at(start.bottomRight() + QPointF(-5.04, 1.02)));
    QTest::mouseRelease(canvas(), Qt::LeftButton, {},
                        at(start.bottomRight() + QPointF(-5.04, 1.02)));
    EXPECT_NEAR(name->geometry.width(), start.width() - 5, 0.11);
    EXPECT_NEAR(name->geometry.height(), start.height() + 1, 0.11);
    EXPECT_EQ(name->geometry.topLeft(), start.topLeft());

    // Shift with the arrow keys resizes from the keyboard.
    const QSizeF size = name->geometry.size();
    canvas()->setFocus();
    QTest::keyClick(canvas(), Qt::Key_Right, Qt::ShiftModifier);
    QTest::keyClick(canvas(), Qt::Key_Up, Qt::ShiftModifier | Qt::ControlModifier);
    EXPECT_NEAR(name->geometry.width(), size.width() + 1, 0.051);
    EXPECT_NEAR(name->geometry.height(), size.height() - 0.1, 0.051);
    EXPECT_EQ(name->geometry.topLeft(), start.topLeft());
}

TEST_F(Designer, CopyPasteDeleteAndAlign) {
    ReportObject* size = object(QStringLiteral("规格"));
    ReportObject* price = object(QStringLiteral("价格"));
    doc().select({size});
    action("copy")->trigger();
    action("paste")->trigger();
    ReportObject* copy = object(QStringLiteral("规格1"));
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->geometry, size->geometry.translated(2, 2));
    EXPECT_EQ(copy->expression(), size->expression());
    EXPECT_EQ(doc().selection(), QList<ReportObject*>{copy});

    canvas()->setFocus();
    QTest::keyClick(canvas(), Qt::Key_Delete);
    EXPECT_EQ(object(QStringLiteral("规格1")), nullptr);
    action("undo")->trigger();
    EXPECT_NE(object(QStringLiteral("规格1")), nullptr);

    // Aligned to the first selected object.
    doc().select({price, size});
    action("alignTop")->trigger();
    EXPECT_EQ(size->geometry.top(), price->geometry.top());
    action("alignRight")->trigger();
    EXPECT_EQ(size->geometry.right(), price->geometry.right());
}

TEST_F(Designer, PageDialogChangesTheGridAsOneStep) {
    whenModal("report::PageDialog", [](QWidget* dialog) {
        auto* paper = dialog->findChild<QComboBox*>(QStringLiteral("paper"));
        paper->setCurrentIndex(paper->findData(QStringLiteral("A4")));
        dialog->findChild<QSpinBox*>(QStringLiteral("across"))->setValue(3);
        dialog->findChild<QSpinBox*>(QStringLiteral("down"))->setValue(8);
        static_cast<QDialog*>(dialog)->accept();
    });
    action("pageSettings")->trigger();
    EXPECT_EQ(doc().content().page.paper, QStringLiteral("A4"));
    EXPECT_EQ(doc().content().labelsPerPage(), 24);
    EXPECT_EQ(doc().content().dataSet, QStringLiteral("条码打印"));
    action("undo")->trigger();
    EXPECT_EQ(doc().content().labelsPerPage(), 1);
    EXPECT_EQ(doc().content().page.pageSize(), QSizeF(40, 30));
}

// The operator sets up a sheet of 3 x 6 labels on A4 and turns it to
// landscape, where 4 rows fit: the dialog says so before it is accepted, and
// refuses a label that does not fit at all.
TEST_F(Designer, PageDialogSaysWhatFitsAsTheGridIsSet) {
    QStringList notes;
    QList<bool> accepting;
    whenModal("report::PageDialog", [&](QWidget* dialog) {
        auto* note = dialog->findChild<QLabel*>(QStringLiteral("fitNote"));
        QPushButton* ok = dialog->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok);
        if (!note) {
            ADD_FAILURE() << "the dialog has no note on what fits";
            static_cast<QDialog*>(dialog)->reject();
            return;
        }
        const auto type = [&](const char* box, const char* value) {
            auto* spin = dialog->findChild<QAbstractSpinBox*>(QLatin1String(box));
            QTest::keyClick(spin, Qt::Key_A, Qt::ControlModifier);
            QTest::keyClicks(spin, QLatin1String(value));
        };
        const auto seen = [&] {
            notes << (note->isVisible() ? note->text() : QString());
            accepting << ok->isEnabled();
        };
        QTest::keyClick(dialog->findChild<QComboBox*>(QStringLiteral("paper")), Qt::Key_Home);
        for (const char* margin : {"marginLeft", "marginTop", "marginRight", "marginBottom"}) {
            type(margin, "10");
        }
        type("labelWidth", "60");
        type("labelHeight", "40");
        type("across", "3");
        type("down", "6");
        type("gapX", "2");
        type("gapY", "2");
        seen();
        QTest::keyClick(dialog->findChild<QComboBox*>(QStringLiteral("orientation")), Qt::Key_Down);
        seen();
        type("labelWidth", "10000");
        seen();
        type("labelWidth", "60");
        seen();
        QTest::mouseClick(ok, Qt::LeftButton);
    });
    action("pageSettings")->trigger();
    const QString cut = QStringLiteral(
        "设置的 3 x 6 个标签中, 页面的可打印区域(277 x 190 mm)只放得下 3 x 4 个, 每页将打印 12 "
        "个标签");
    EXPECT_EQ(notes, (QStringList{QString(), cut,
                                  QStringLiteral("标签(10000 x 40 mm)放不进页面的可打印区域(纸张减"
                                                 "去页边距后为 277 x 190 mm), 一个标签也放不下"),
                                  cut}));
    EXPECT_EQ(accepting, (QList<bool>{true, true, false, true}));
    // The grid asked for is kept; what is used follows from the page.
    EXPECT_EQ(doc().content().page.orientation, QPageLayout::Landscape);
    EXPECT_EQ(doc().content().labels.down, 6);
    EXPECT_EQ(doc().content().labelsPerPage(), 12);
}

TEST_F(Designer, ClosingWithChangesAsksAndAFailedSaveKeepsEverything) {
    const QByteArray before = fileContent();
    canvas()->setFocus();
    doc().select({object(QStringLiteral("名称"))});
    QTest::keyClick(canvas(), Qt::Key_Left);

    // Cancel keeps the designer open with the change.
    whenModal("QMessageBox", [](QWidget* box) {
        auto* question = static_cast<QMessageBox*>(box);
        EXPECT_EQ(question->text(), QStringLiteral("报表模板已修改, 是否保存?"));
        question->button(QMessageBox::Cancel)->click();
    });
    window->close();
    EXPECT_TRUE(window->isVisible());

    // The folder of the template is gone: saving fails with a clear error and
    // the designer stays open with its changes.
    ASSERT_TRUE(QDir(dir.filePath(QStringLiteral("labels"))).removeRecursively());
    QString error;
    whenModal("QMessageBox", [&](QWidget* question) {
        whenModal("QMessageBox", [&](QWidget* box) {
            error = static_cast<QMessageBox*>(box)->text();
            static_cast<QMessageBox*>(box)->accept();
        });
        static_cast<QMessageBox*>(question)->button(QMessageBox::Save)->click();
    });
    window->close();
    EXPECT_TRUE(error.startsWith(QStringLiteral("无法保存报表模板文件[%1]").arg(path)))
        << error.toStdString();
    EXPECT_TRUE(window->isVisible());
    EXPECT_FALSE(doc().undoStack()->isClean());

    // Discard closes without writing.
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("labels")));
    QFile restored(path);
    ASSERT_TRUE(restored.open(QIODevice::WriteOnly));
    restored.write(before);
    restored.close();
    whenModal("QMessageBox", [](QWidget* box) {
        static_cast<QMessageBox*>(box)->button(QMessageBox::Discard)->click();
    });
    window->close();
    EXPECT_FALSE(window->isVisible());
    EXPECT_EQ(fileContent(), before);
}

TEST_F(Designer, EverySpinBoxStepIsAnUndoableEditAndClosingAsks) {
    struct Case {
        const char* box;
        const char* object;
        double (*value)(const ReportObject&);
        double step;
    };
    const Case cases[] = {
        {"x", "名称", [](const ReportObject& o) { return o.geometry.x(); }, 0.5},
        {"y", "价格", [](const ReportObject& o) { return o.geometry.y(); }, 0.5},
        {"width", "条码", [](const ReportObject& o) { return o.geometry.width(); }, 0.5},
        {"height", "分隔线", [](const ReportObject& o) { return o.geometry.height(); }, 0.5},
        {"fontSize", "规格", [](const ReportObject& o) { return asText(o).fontSize; }, 1},
        {"minFontSize", "名称", [](const ReportObject& o) { return asText(o).minFontSize; }, 1},
        {"lineWidth", "分隔线",
         [](const ReportObject& o) { return static_cast<const LineObject&>(o).lineWidth; }, 0.1},
    };
    QUndoStack* undo = doc().undoStack();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.box);
        ReportObject* target = object(QString::fromUtf8(c.object));
        doc().select({target});
        auto* box = window->findChild<QDoubleSpinBox*>(QLatin1String(c.box));
        ASSERT_NE(box, nullptr);
        ASSERT_TRUE(box->isVisible());
        const double before = c.value(*target);

        clickArrow(box, QStyle::SC_SpinBoxUp);
        EXPECT_NEAR(c.value(*target), before + c.step, 1e-9);
        EXPECT_TRUE(action("undo")->isEnabled());
        EXPECT_TRUE(window->windowTitle().endsWith(QStringLiteral(" *")));
        EXPECT_EQ(undo->index(), 1);

        // Undone, the box shows the old value again without a new step of its own.
        action("undo")->trigger();
        EXPECT_EQ(c.value(*target), before);
        EXPECT_NEAR(box->value(), before, 0.05);
        EXPECT_TRUE(undo->isClean());
        EXPECT_FALSE(action("undo")->isEnabled());
    }

    // The wheel steps too; steps of one property in a row are one undo step.
    ReportObject* name = object(QStringLiteral("名称"));
    doc().select({name});
    auto* fontSize = window->findChild<QDoubleSpinBox*>(QStringLiteral("fontSize"));
    wheelUp(fontSize);
    wheelUp(fontSize);
    EXPECT_EQ(asText(*name).fontSize, 13);
    EXPECT_EQ(undo->index(), 1);
    action("undo")->trigger();
    EXPECT_EQ(asText(*name).fontSize, 11);

    // A typed value takes effect while it is typed, as one step, and the box
    // keeps what the operator typed.
    auto* width = window->findChild<QDoubleSpinBox*>(QStringLiteral("width"));
    QTest::keyClick(width, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(width, QStringLiteral("12.5"));
    EXPECT_EQ(width->text(), QStringLiteral("12.5"));
    EXPECT_EQ(name->geometry.width(), 12.5);
    EXPECT_EQ(undo->index(), 1);
    action("undo")->trigger();
    EXPECT_EQ(name->geometry.width(), 37);
    EXPECT_TRUE(undo->isClean());

    // An arrow click and then closing at once: the designer asks, and saving keeps the step.
    clickArrow(window->findChild<QDoubleSpinBox*>(QStringLiteral("x")), QStyle::SC_SpinBoxUp);
    QString question;
    whenModal("QMessageBox", [&](QWidget* box) {
        question = static_cast<QMessageBox*>(box)->text();
        static_cast<QMessageBox*>(box)->button(QMessageBox::Save)->click();
    });
    window->close();
    EXPECT_EQ(question, QStringLiteral("报表模板已修改, 是否保存?"));
    EXPECT_FALSE(window->isVisible());
    const ReportTemplate saved = loadTemplate(path);
    EXPECT_EQ(saved.objects[0]->name, QStringLiteral("名称"));
    EXPECT_EQ(saved.objects[0]->geometry.x(), 2);
}

TEST_F(Designer, ATypedFontNameIsTakenAsTypedWhenTheOperatorFinishes) {
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    ReportObject* name = object(QStringLiteral("名称"));
    const auto family = [name] {
        return asText(*name).fontFamily;
    };
    // A template's font that is not installed here, shown as its substitute.
    static_cast<TextObject*>(name)->fontFamily = QStringLiteral("Missing Family");
    doc().select({name});
    auto* font = window->findChild<QFontComboBox*>(QStringLiteral("font"));
    QLineEdit* edit = font->lineEdit();
    const int families = font->count();
    QUndoStack* undo = doc().undoStack();

    // Passing through the box changes nothing.
    edit->setFocus();
    QTest::keyClick(window->windowHandle(), Qt::Key_Tab);
    EXPECT_FALSE(edit->hasFocus());
    EXPECT_EQ(family(), QStringLiteral("Missing Family"));
    EXPECT_EQ(undo->index(), 0);

    // Chosen from the list with the mouse.
    font->showPopup();
    const QModelIndex mono =
        font->model()->index(font->findText(QStringLiteral("DejaVu Sans Mono")), 0);
    font->view()->scrollTo(mono);
    QTest::mouseClick(font->view()->viewport(), Qt::LeftButton, {},
                      font->view()->visualRect(mono).center());
    EXPECT_EQ(family(), QStringLiteral("DejaVu Sans Mono"));
    EXPECT_EQ(undo->index(), 1);
    // The offscreen platform leaves the closed list's window active.
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));

    struct Case {
        const char* typed;
        Qt::Key finish;
        const char* taken;
    };
    const Case cases[] = {
        // No such family: nothing changes and the box shows the font in use again.
        {"No Such Font", Qt::Key_Return, "DejaVu Sans Mono"},
        // Left with Tab; a family that begins other families' names, in any letter case.
        {"dejavu sans", Qt::Key_Tab, "DejaVu Sans"},
        {"DejaVu Serif", Qt::Key_Return, "DejaVu Serif"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        const QString before = family();
        const int steps = undo->index();
        edit->setFocus();
        ASSERT_TRUE(edit->hasFocus());
        QTest::keyClick(window->windowHandle(), Qt::Key_A, Qt::ControlModifier);
        typeInWindow(window.get(), QString::fromUtf8(c.typed));
        // Completion may offer the rest of a name, but what was typed stays.
        EXPECT_TRUE(edit->text().startsWith(QString::fromUtf8(c.typed)))
            << edit->text().toStdString();
        EXPECT_EQ(family(), before);
        EXPECT_EQ(undo->index(), steps);

        QTest::keyClick(window->windowHandle(), c.finish);
        EXPECT_EQ(family(), QString::fromUtf8(c.taken));
        EXPECT_EQ(edit->text(), QString::fromUtf8(c.taken));
        EXPECT_EQ(undo->index(), steps + (before == family() ? 0 : 1));
        EXPECT_EQ(font->count(), families);
    }

    // The display format's list suggests in the same way: "0" stays "0", not "0.00".
    QLineEdit* format = window->findChild<QComboBox*>(QStringLiteral("format"))->lineEdit();
    format->setFocus();
    QTest::keyClick(window->windowHandle(), Qt::Key_A, Qt::ControlModifier);
    typeInWindow(window.get(), QStringLiteral("0"));
    QTest::keyClick(window->windowHandle(), Qt::Key_Return);
    EXPECT_EQ(asText(*name).format, QStringLiteral("0"));

    QTest::keyClick(window.get(), Qt::Key_S, Qt::ControlModifier);
    const ReportTemplate saved = loadTemplate(path);
    EXPECT_EQ(asText(*saved.objects[0]).fontFamily, QStringLiteral("DejaVu Serif"));
    EXPECT_TRUE(fileContent().contains(R"(font="DejaVu Serif")"));
}

TEST_F(Designer, ClosingWhileTypingInThePanelTakesTheTypedValueAndAsks) {
    struct Case {
        const char* editor;
        const char* typed;
        QString TextObject::*saved;
    };
    const Case cases[] = {
        {"text", "品名", &TextObject::text},
        {"name", "品名", &TextObject::name},
        {"font", "DejaVu Serif", &TextObject::fontFamily},
        {"format", "0.0", &TextObject::format},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.editor);
        window = std::make_unique<DesignerWindow>(report);
        window->show();
        window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
        doc().select({doc().content().objects[0].get()});
        QLineEdit* edit = textBox(c.editor);
        ASSERT_NE(edit, nullptr);
        edit->setFocus();
        ASSERT_TRUE(edit->hasFocus());
        QTest::keyClick(window->windowHandle(), Qt::Key_A, Qt::ControlModifier);
        typeInWindow(window.get(), QString::fromUtf8(c.typed));

        bool asked = false;
        whenModal("QMessageBox", [&](QWidget* question) {
            asked = true;
            static_cast<QMessageBox*>(question)->button(QMessageBox::Save)->click();
        });
        window->close();
        EXPECT_TRUE(asked);
        EXPECT_FALSE(window->isVisible());
        const ReportTemplate saved = loadTemplate(path);
        EXPECT_EQ(asText(*saved.objects[0]).*c.saved, QString::fromUtf8(c.typed));
    }
}

// The operator types a value in a box of the panel and saves at once, with
// Ctrl+S or a click on 保存, without leaving the box first.
TEST_F(Designer, SavingTakesTheValueBeingTypedAsClosingDoes) {
    struct Case {
        const char* editor;
        const char* typed;
        QString TextObject::*field;
        bool clickSave;
    };
    const Case cases[] = {
        {"text", "品名", &TextObject::text, false},
        {"name", "品名", &TextObject::name, true},
        {"text", "规格", &TextObject::text, true},
    };
    activate();
    const auto& target = asText(*object(QStringLiteral("名称")));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.editor);
        const QString typed = QString::fromUtf8(c.typed);
        doc().select({object(target.name)});
        textBox(c.editor)->setFocus();
        press(QKeySequence(Qt::CTRL | Qt::Key_A));
        typeInWindow(window.get(), typed);
        if (c.clickSave) {
            QTest::mouseClick(toolButton("save"), Qt::LeftButton);
        } else {
            press(QKeySequence(Qt::CTRL | Qt::Key_S));
        }
        EXPECT_EQ(target.*c.field, typed);
        EXPECT_EQ(asText(*loadTemplate(path).objects[0]).*c.field, typed);
        EXPECT_TRUE(doc().undoStack()->isClean());
        EXPECT_FALSE(markedUnsaved());
    }
}

// A window destroyed while a box still holds typing (not closed by the
// operator, which takes the value first) goes without touching the report.
TEST_F(Designer, DestroyingTheWindowWhileTypingInThePanelLeavesTheReportAlone) {
    activate();
    const QByteArray file = fileContent();
    const QByteArray content = templateToXml(report.content());
    doc().select({object(QStringLiteral("名称"))});
    textBox("text")->setFocus();
    press(QKeySequence(Qt::CTRL | Qt::Key_A));
    typeInWindow(window.get(), QStringLiteral("品名"));
    window.reset();
    EXPECT_EQ(templateToXml(report.content()), content);
    EXPECT_EQ(fileContent(), file);
}

// Ctrl+Z and the platform's redo key undo and redo the template's steps
// wherever the focus is in the designer, a box of the panel included.
TEST_F(Designer, UndoAndRedoKeysActOnTheTemplateFromTheBoxesOfThePanel) {
    activate();
    const QKeySequence undo(Qt::CTRL | Qt::Key_Z);
    const QKeySequence redo = QKeySequence::keyBindings(QKeySequence::Redo).value(0);
    ASSERT_FALSE(redo.isEmpty());
    ReportObject* name = object(QStringLiteral("名称"));
    doc().select({name});
    const QRectF start = name->geometry;
    const QString expression = name->expression();

    // An arrow click puts the focus in its box.
    QDoubleSpinBox* x = spinBox("x");
    clickArrow(x, QStyle::SC_SpinBoxUp);
    ASSERT_TRUE(x->hasFocus());
    EXPECT_EQ(name->geometry.x(), start.x() + 0.5);
    press(undo);
    EXPECT_EQ(name->geometry, start);
    EXPECT_EQ(x->value(), start.x());
    EXPECT_FALSE(markedUnsaved());
    press(redo);
    EXPECT_EQ(name->geometry.x(), start.x() + 0.5);
    EXPECT_TRUE(markedUnsaved());
    press(undo);

    // A value typed in a box is undone as a whole, and the box shows the value before it.
    QDoubleSpinBox* width = spinBox("width");
    width->setFocus();
    press(QKeySequence(Qt::CTRL | Qt::Key_A));
    typeInWindow(window.get(), QStringLiteral("12.5"));
    EXPECT_EQ(name->geometry.width(), 12.5);
    press(undo);
    EXPECT_EQ(name->geometry, start);
    EXPECT_EQ(width->text(), width->textFromValue(start.width()));
    EXPECT_TRUE(doc().undoStack()->isClean());
    EXPECT_FALSE(markedUnsaved());

    // From a text box as well. What is being typed there is taken first: undo
    // takes the typing back and leaves the step before it, redo brings it again.
    clickArrow(x, QStyle::SC_SpinBoxUp);
    QLineEdit* text = textBox("text");
    text->setFocus();
    press(QKeySequence(Qt::CTRL | Qt::Key_A));
    typeInWindow(window.get(), QStringLiteral("品名"));
    press(undo);
    EXPECT_EQ(name->expression(), expression);
    EXPECT_EQ(text->text(), expression);
    EXPECT_EQ(name->geometry.x(), start.x() + 0.5);
    press(redo);
    EXPECT_EQ(name->expression(), QStringLiteral("品名"));
    EXPECT_EQ(text->text(), QStringLiteral("品名"));
    press(undo);
    press(undo);
    EXPECT_EQ(name->geometry, start);
    EXPECT_EQ(name->expression(), expression);
    EXPECT_FALSE(markedUnsaved());
}

// Separate edits of a box are separate undo steps, while one run of arrow
// clicks is one; a step that ends where it began is no step at all.
TEST_F(Designer, EachEditOfABoxIsAStepOfItsOwnAndAStepThatChangesNothingIsDropped) {
    activate();
    ReportObject* name = object(QStringLiteral("名称"));
    doc().select({name});
    QUndoStack* undo = doc().undoStack();
    QDoubleSpinBox* width = spinBox("width");
    const double start = name->geometry.width();
    const auto type = [&](const char* value) {
        width->setFocus();
        press(QKeySequence(Qt::CTRL | Qt::Key_A));
        typeInWindow(window.get(), QLatin1String(value));
    };

    // Two values typed one after the other, each finished with Enter.
    type("20");
    QTest::keyClick(window->windowHandle(), Qt::Key_Return);
    type("30");
    QTest::keyClick(window->windowHandle(), Qt::Key_Return);
    EXPECT_EQ(name->geometry.width(), 30);
    action("undo")->trigger();
    EXPECT_EQ(name->geometry.width(), 20);
    action("undo")->trigger();
    EXPECT_EQ(name->geometry.width(), start);
    EXPECT_TRUE(undo->isClean());

    // Three arrow clicks are one step; a value typed after them is another.
    for (int i = 0; i < 3; ++i) {
        clickArrow(width, QStyle::SC_SpinBoxUp);
    }
    EXPECT_EQ(name->geometry.width(), start + 1.5);
    EXPECT_EQ(undo->index(), 1);
    type("25");
    EXPECT_EQ(name->geometry.width(), 25);
    EXPECT_EQ(undo->index(), 2);
    action("undo")->trigger();
    EXPECT_EQ(name->geometry.width(), start + 1.5);
    action("undo")->trigger();
    EXPECT_EQ(name->geometry.width(), start);

    // Up and down again: no step, and nothing to save.
    clickArrow(width, QStyle::SC_SpinBoxUp);
    clickArrow(width, QStyle::SC_SpinBoxDown);
    EXPECT_EQ(name->geometry.width(), start);
    EXPECT_EQ(undo->count(), 0);
    EXPECT_FALSE(action("undo")->isEnabled());
    EXPECT_FALSE(markedUnsaved());

    // A save starts a new step; going back to the saved value leaves nothing unsaved.
    clickArrow(width, QStyle::SC_SpinBoxUp);
    press(QKeySequence(Qt::CTRL | Qt::Key_S));
    clickArrow(width, QStyle::SC_SpinBoxUp);
    EXPECT_TRUE(markedUnsaved());
    clickArrow(width, QStyle::SC_SpinBoxDown);
    EXPECT_EQ(name->geometry.width(), start + 0.5);
    EXPECT_EQ(undo->count(), 1);
    EXPECT_FALSE(markedUnsaved());
}

// Families that more than one maker installs are listed with the maker
// ("C059 [urw]"); the family's own name, typed in any letter case, takes one
// of its entries, and never that of a longer name ("Nimbus Sans Narrow").
TEST_F(Designer, ATypedFamilyNameMatchesItsEntryWhateverMakerTheListShows) {
    activate();
    auto* font = window->findChild<QFontComboBox*>(QStringLiteral("font"));
    static const QRegularExpression maker(QStringLiteral(R"( \[[^\]]*\]$)"));
    QStringList families;
    for (int i = 0; i < font->count(); ++i) {
        if (QString entry = font->itemText(i); entry.contains(maker)) {
            families << entry.remove(maker);
        }
    }
    families.removeDuplicates();
    ASSERT_FALSE(families.isEmpty()) << "no installed family is listed with its maker";
    ReportObject* name = object(QStringLiteral("名称"));
    doc().select({name});
    QLineEdit* edit = font->lineEdit();
    for (const QString& family : families) {
        SCOPED_TRACE(family.toStdString());
        edit->setFocus();
        press(QKeySequence(Qt::CTRL | Qt::Key_A));
        typeInWindow(window.get(), family.toLower());
        QTest::keyClick(window->windowHandle(), Qt::Key_Return);
        const QString taken = asText(*name).fontFamily;
        EXPECT_EQ(QString(taken).remove(maker), family);
        EXPECT_GE(font->findText(taken), 0);
        EXPECT_EQ(edit->text(), taken);
    }
}

TEST_F(Designer, PaintsOnlyTheGridCellsInSight) {
    // What one paint of the canvas's visible part draws, recorded.
    // A paper of 10 x 10 m holds 142 x 269 cells of the grid of a million.
    const auto paintedBytes = [&](int across, int down) {
        PageSettings page;
        page.applyPaperName(QStringLiteral("Custom"));
        page.paperWidth = 10000;
        page.paperHeight = 10000;
        LabelGrid grid;
        grid.labelWidth = 70;
        grid.labelHeight = 37;
        grid.across = across;
        grid.down = down;
        doc().changePage(page, grid, doc().content().dataSet);
        window->resize(900, 700);
        QApplication::processEvents();
        QPicture picture;
        canvas()->render(&picture, QPoint(), canvas()->visibleRegion());
        return picture.size();
    };
    const qsizetype sheet = paintedBytes(3, 8);
    const qsizetype million = paintedBytes(1000, 1000);
    EXPECT_GT(sheet, 0);
    EXPECT_LE(million, sheet * 2) << "cells out of sight were painted";

    // Scrolled to the far end of the page, the cells there are drawn.
    window->findChild<CanvasView*>()->verticalScrollBar()->setValue(
        window->findChild<CanvasView*>()->verticalScrollBar()->maximum());
    QApplication::processEvents();
    const QRect visible = canvas()->visibleRegion().boundingRect();
    QImage shown(visible.size(), QImage::Format_RGB32);
    canvas()->render(&shown, QPoint(), QRegion(visible));
    // The dashed border of a cell row crosses the visible part somewhere.
    bool border = false;
    for (int y = 0; y < shown.height() && !border; ++y) {
        for (int x = 0; x < shown.width() && !border; ++x) {
            border = shown.pixelColor(x, y) == QColor(120, 160, 220);
        }
    }
    EXPECT_TRUE(border);
}

// The operator lays the label out around its barcode as it prints: at the
// opening zoom, zoomed out and zoomed in, the canvas draws the barcode as
// wide as the PDF of the same report, within a screen pixel.
TEST_F(Designer, TheCanvasDrawsTheBarcodeAsWideAsItPrintsAtEveryZoom) {
    QTemporaryDir out;
    const QString pdf = out.filePath(QStringLiteral("labels.pdf"));
    exportPdf(prepareReport(report.content(), {&ds}), pdf);
    const std::vector<QImage> pages = reporttesting::pdfPageImages(pdf, out.path(), 600);
    ASSERT_EQ(pages.size(), 2u);
    // A row through the bars of the barcode box (1 to 39 mm across, 14.5 to 29 mm down).
    const auto bars = [](double perMm, const QPointF& origin) {
        return QRectF(origin + QPointF(1, 20) * perMm, QSizeF(38 * perMm, 1)).toRect();
    };
    const double dotsPerMm = 600 / 25.4;
    const double printedMm =
        reporttesting::inkSpan(pages[0], bars(dotsPerMm, QPointF())) / dotsPerMm;
    ASSERT_GT(printedMm, 30);

    doc().select({});
    reporttesting::atThreeZooms(
        window.get(), [&] { return canvas()->zoom(); },
        [&] {
            const double k = canvas()->pixelsPerMm();
            const QImage shown =
                canvas()->grab().toImage().convertToFormat(QImage::Format_Grayscale8);
            EXPECT_NEAR(reporttesting::inkSpan(shown, bars(k, canvas()->labelOrigin())),
                        printedMm * k, 1.0);
        });
}

// Lower-case letters, which Code 39 does not carry, show the red box with
// the reason instead of a symbol that scans as other data; capitals draw
// the symbol.
TEST_F(Designer, Code39DataWithLowerCaseLettersShowsTheRedBox) {
    const QRectF box = object(QStringLiteral("条码"))->geometry;
    QTest::mouseClick(canvas(), Qt::LeftButton, {}, at(box.center()));
    auto* symbology = window->findChild<QComboBox*>(QStringLiteral("symbology"));
    for (int i = 0; i < symbology->count() && symbology->currentText() != QLatin1String("Code 39");
         ++i) {
        QTest::keyClick(symbology, Qt::Key_Down);
    }
    ASSERT_EQ(static_cast<BarcodeObject*>(object(QStringLiteral("条码")))->symbology,
              Symbology::Code39);
    auto* text = window->findChild<QLineEdit*>(QStringLiteral("text"));
    const auto redShownFor = [&](const char* data) {
        QTest::keyClick(text, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(text, QLatin1String(data));
        QTest::keyClick(text, Qt::Key_Return);
        EXPECT_EQ(object(QStringLiteral("条码"))->expression(), QLatin1String(data));
        const QImage shown =
            canvas()->grab(QRect(at(box.topLeft()), at(box.bottomRight()))).toImage();
        int red = 0;
        for (int y = 0; y < shown.height(); ++y) {
            for (int x = 0; x < shown.width(); ++x) {
                const QColor pixel = shown.pixelColor(x, y);
                red += pixel.red() > 180 && pixel.green() < 80 && pixel.blue() < 80 ? 1 : 0;
            }
        }
        return red > 0;
    };
    EXPECT_TRUE(redShownFor("abc-12"));
    EXPECT_FALSE(redShownFor("ABC-12"));
}

// A barcode box keeps a width and a height whatever the operator types or
// clicks in the panel; a line's box still takes 0.
TEST_F(Designer, ABarcodeBoxCannotBeMadeEmptyInThePanel) {
    ReportObject* code = object(QStringLiteral("条码"));
    doc().select({code});
    for (const char* name : {"width", "height"}) {
        SCOPED_TRACE(name);
        auto* box = window->findChild<QDoubleSpinBox*>(QLatin1String(name));
        QTest::keyClick(box, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(box, QStringLiteral("0"));
        QTest::keyClick(box, Qt::Key_Return);
        EXPECT_GT(code->geometry.width(), 0);
        EXPECT_GT(code->geometry.height(), 0);
        QTest::keyClick(box, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(box, QStringLiteral("1"));
        for (int i = 0; i < 3; ++i) {
            clickArrow(box, QStyle::SC_SpinBoxDown);
        }
        EXPECT_GT(code->geometry.width(), 0);
        EXPECT_GT(code->geometry.height(), 0);
    }
    doc().select({object(QStringLiteral("分隔线"))});
    auto* height = window->findChild<QDoubleSpinBox*>(QStringLiteral("height"));
    EXPECT_EQ(height->value(), 0);
    clickArrow(height, QStyle::SC_SpinBoxUp);
    clickArrow(height, QStyle::SC_SpinBoxDown);
    EXPECT_EQ(object(QStringLiteral("分隔线"))->geometry.height(), 0);
}

// On a sheet of two labels across, the operator draws a rectangle from the
// first label over its right edge: the canvas cuts it at the edge, as the
// print does, and shows nothing of it beyond.
TEST_F(Designer, AnObjectAcrossTheLabelsEdgeIsCutThereAsInPrint) {
    PageSettings page = doc().content().page;
    page.paperWidth = 82;
    LabelGrid grid = doc().content().labels;
    grid.across = 2;
    grid.gapX = 2;
    doc().changePage(page, grid, doc().content().dataSet);
    action("toolRect")->trigger();
    QTest::mousePress(canvas(), Qt::LeftButton, {}, at({30, 2}));
    QTest::mouseMove(canvas(), at({50, 12}));
    QTest::mouseRelease(canvas(), Qt::LeftButton, {}, at({50, 12}));
    ReportObject* rect = object(QStringLiteral("Rect1"));
    ASSERT_NE(rect, nullptr);
    ASSERT_EQ(rect->geometry, QRectF(30, 2, 20, 10));

    // The rectangle's black stroke, told apart from the designer's blue and
    // grey marks on the white paper.
    const QImage shown = canvas()->grab().toImage();
    const auto blackBetween = [&](double fromMm, double toMm) {
        int black = 0;
        for (int x = at({fromMm, 0}).x(); x <= at({toMm, 0}).x(); ++x) {
            for (int y = at({0, 1}).y(); y <= at({0, 13}).y(); ++y) {
                const QColor c = shown.pixelColor(x, y);
                black += c.red() < 80 && c.green() < 80 && c.blue() < 80 ? 1 : 0;
            }
        }
        return black;
    };
    EXPECT_GT(blackBetween(38.8, 39.8), 0);
    EXPECT_EQ(blackBetween(40.1, 52), 0);
}
