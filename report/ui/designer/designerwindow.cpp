/*
 * Builds the label designer: a document holding its own template, with a canvas and view, a data
 * panel and a property panel side by side in a splitter under two toolbars. Toolbar actions and
 * the data panel's fieldChosen signal become edits on the document, each going through its undo
 * stack. The stack's clean state drives the " *" in the title and whether closing asks to save.
 * The report itself changes only in writeTemplate, after the file is written. Before save, the
 * close question, undo and redo, the property panel is made to hand in the value still being
 * typed.
 */
#include "designerwindow.h"

#include "datapanel.h"
#include "designdocument.h"
#include "pagedialog.h"
#include "propertypanel.h"

#include "report/report.h"
#include "report/reportdataset.h"
#include "report/templatefile.h"
#include "report/ui/reportprint.h"
#include "report/ui/waitcursor.h"

#include "platform/exception.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QFileInfo>
#include <QLabel>
#include <QMessageBox>
#include <QMimeData>
#include <QScrollBar>
#include <QSplitter>
#include <QToolBar>
#include <QVBoxLayout>

namespace report {
namespace {

// Copied objects go to the clipboard as XML under this type, and paste reads nothing else.
constexpr char kObjectsMime[] = "application/x-quenby-label-objects";

// The ways align() lines objects up; the aligner lambda passes them to align() as a plain int.
enum Edge { Left, Right, Top, Bottom, HCenter, VCenter };

} // namespace

DesignerWindow::DesignerWindow(Report& report, QWidget* parent)
    : QDialog(parent)
    , m_report(report)
    , m_doc(std::make_unique<DesignDocument>(report.content())) {
    setObjectName(QStringLiteral("DesignerWindow"));
    setWindowFlags(windowFlags() | Qt::WindowMaximizeButtonHint | Qt::WindowMinimizeButtonHint);
    resize(1100, 720);

    // These widgets are made without a parent; the splitter and layout below take them in.
    m_canvas = new DesignCanvas(*m_doc, m_report.dataSets());
    m_view = new CanvasView(m_canvas);
    m_data = new DataPanel(m_report.dataSets());
    m_properties = new PropertyPanel(*m_doc);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    buildToolBars(layout);
    // Hidden until showPrepareFailure(); it sits between the toolbars and the splitter.
    m_prepareFailure = new QLabel;
    m_prepareFailure->setObjectName(QStringLiteral("prepareFailure"));
    m_prepareFailure->setWordWrap(true);
    m_prepareFailure->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_prepareFailure->setStyleSheet(
        QStringLiteral("QLabel { color: #a00000; background: #fff0f0; padding: 4px; }"));
    m_prepareFailure->hide();
    layout->addWidget(m_prepareFailure);
    auto* split = new QSplitter;
    split->addWidget(m_data);
    split->addWidget(m_view);
    split->addWidget(m_properties);
    // Only the view, index 1, grows with the window; 180, 680 and 260 are the starting widths of
    // data panel, view and property panel.
    split->setStretchFactor(1, 1);
    split->setSizes({180, 680, 260});
    layout->addWidget(split);

    connect(m_data, &DataPanel::fieldChosen, this, &DesignerWindow::insertField);
    connect(m_doc.get(), &DesignDocument::changed, m_view, &CanvasView::updateRulers);
    // cleanChanged fires on each crossing between saved and modified, so the title also loses its
    // " *" when undo walks back to the saved state.
    connect(m_doc->undoStack(), &QUndoStack::cleanChanged, this, &DesignerWindow::updateTitle);
    // The first action of the group is the Select tool, added first below, so the canvas falls
    // back to selecting once an object is placed.
    connect(m_canvas, &DesignCanvas::toolFinished, this,
            [this] { m_tools->actions().first()->setChecked(true); });

    updateTitle();
    m_canvas->setFocus();
}

DesignerWindow::~DesignerWindow() {
    // The document goes before QDialog's destructor hides the window, and
    // hiding takes the focus from a box of the panel, which then hands in what
    // it holds. The widgets that edit the document go first, so that nothing
    // reaches a document already gone.
    delete m_properties;
    // Deleting a child widget takes it out of its parent, so the splitter does not delete it a
    // second time.
    delete m_view;
}

// Hides QWidget::addAction, so the base one is named explicitly. Every action is added to the
// dialog itself, which lets its WindowShortcut key work anywhere in the window, whether or not it
// sits on a toolbar.
QAction* DesignerWindow::addAction(const QString& text, const char* name, const QKeySequence& key,
                                   const std::function<void()>& slot) {
    auto* action = new QAction(text, this);
    action->setObjectName(QLatin1String(name));
    action->setShortcut(key);
    action->setShortcutContext(Qt::WindowShortcut);
    connect(action, &QAction::triggered, this, slot);
    QWidget::addAction(action);
    return action;
}

void DesignerWindow::buildToolBars(QVBoxLayout* layout) {
    auto* file = new QToolBar;
    file->setToolButtonStyle(Qt::ToolButtonTextOnly);
    file->addAction(
        addAction(QStringLiteral("保存"), "save", QKeySequence::Save, [this] { save(); }));
    file->addAction(
        addAction(QStringLiteral("预览"), "preview", QKeySequence(), [this] { preview(); }));
    file->addAction(addAction(QStringLiteral("页面设置"), "pageSettings", QKeySequence(),
                              [this] { editPage(); }));
    file->addSeparator();
    // The stack's own actions follow canUndo and canRedo for their enabled state and carry the
    // step's text after the given prefix.
    QUndoStack* stack = m_doc->undoStack();
    QAction* undo = stack->createUndoAction(this, QStringLiteral("撤销"));
    undo->setObjectName(QStringLiteral("undo"));
    undo->setShortcut(QKeySequence::Undo);
    QAction* redo = stack->createRedoAction(this, QStringLiteral("重做"));
    redo->setObjectName(QStringLiteral("redo"));
    redo->setShortcut(QKeySequence::Redo);
    // A value still being typed in the panel is taken first, so that undo
    // takes the typing back rather than the step before it. The actions' own
    // connection to the stack would act before that.
    for (const auto& [action, step] :
         {std::pair{undo, &QUndoStack::undo}, {redo, &QUndoStack::redo}}) {
        // Drops every connection from the action to the stack, which is the triggered-to-undo
        // link; the stack's links to the action, which enable it, stay.
        action->disconnect(stack);
        connect(action, &QAction::triggered, this, [this, stack, step] {
            m_properties->finishEditing();
            (stack->*step)();
        });
        // Added to the window as well, so the shortcut works when the focus is outside the
        // toolbar.
        QWidget::addAction(action);
        file->addAction(action);
    }
    file->addSeparator();
    file->addAction(
        addAction(QStringLiteral("复制"), "copy", QKeySequence::Copy, [this] { copySelection(); }));
    file->addAction(
        addAction(QStringLiteral("粘贴"), "paste", QKeySequence::Paste, [this] { paste(); }));
    file->addAction(addAction(QStringLiteral("删除"), "delete", QKeySequence(),
                              [this] { m_doc->deleteSelection(); }));
    file->addSeparator();
    // Each step multiplies or divides by 1.25, so zoom in followed by zoom out gives the same zoom
    // again, up to rounding.
    file->addAction(addAction(QStringLiteral("放大"), "zoomIn", QKeySequence::ZoomIn,
                              [this] { m_canvas->setZoom(m_canvas->zoom() * 1.25); }));
    file->addAction(addAction(QStringLiteral("缩小"), "zoomOut", QKeySequence::ZoomOut,
                              [this] { m_canvas->setZoom(m_canvas->zoom() / 1.25); }));
    file->addAction(
        addAction(QStringLiteral("整页"), "zoomFit", QKeySequence(), [this] { zoomToFit(); }));
    file->addSeparator();
    // These actions do their work through toggled, not triggered. The checks are set before
    // toggled is connected, so the canvas is not told; its own starting state has to be grid and
    // snap on, expressions off.
    QAction* grid = addAction(QStringLiteral("网格"), "grid", QKeySequence(), [] {});
    grid->setCheckable(true);
    grid->setChecked(true);
    connect(grid, &QAction::toggled, m_canvas, &DesignCanvas::setShowGrid);
    QAction* snap = addAction(QStringLiteral("对齐网格"), "snap", QKeySequence(), [] {});
    snap->setCheckable(true);
    snap->setChecked(true);
    connect(snap, &QAction::toggled, m_canvas, &DesignCanvas::setSnap);
    QAction* raw = addAction(QStringLiteral("显示表达式"), "expressions", QKeySequence(), [] {});
    raw->setCheckable(true);
    connect(raw, &QAction::toggled, m_canvas, &DesignCanvas::setShowExpressions);
    file->addAction(grid);
    file->addAction(snap);
    file->addAction(raw);

    auto* objects = new QToolBar;
    objects->setToolButtonStyle(Qt::ToolButtonTextOnly);
    // A QActionGroup is exclusive by default, so exactly one tool stays checked.
    m_tools = new QActionGroup(this);
    const auto tool = [this, objects](const QString& text, const char* name, DesignTool kind) {
        QAction* action =
            addAction(text, name, QKeySequence(), [this, kind] { m_canvas->setTool(kind); });
        action->setCheckable(true);
        m_tools->addAction(action);
        objects->addAction(action);
    };
    tool(QStringLiteral("选择"), "toolSelect", DesignTool::Select);
    tool(QStringLiteral("文本"), "toolText", DesignTool::Text);
    tool(QStringLiteral("条码"), "toolBarcode", DesignTool::Barcode);
    tool(QStringLiteral("直线"), "toolLine", DesignTool::Line);
    tool(QStringLiteral("矩形"), "toolRect", DesignTool::Rect);
    m_tools->actions().first()->setChecked(true);
    objects->addSeparator();
    const auto aligner = [this, objects](const QString& text, const char* name, int edge) {
        objects->addAction(addAction(text, name, QKeySequence(), [this, edge] { align(edge); }));
    };
    aligner(QStringLiteral("左对齐"), "alignLeft", Left);
    aligner(QStringLiteral("右对齐"), "alignRight", Right);
    aligner(QStringLiteral("顶端对齐"), "alignTop", Top);
    aligner(QStringLiteral("底端对齐"), "alignBottom", Bottom);
    aligner(QStringLiteral("水平居中"), "alignHCenter", HCenter);
    aligner(QStringLiteral("垂直居中"), "alignVCenter", VCenter);

    layout->addWidget(file);
    layout->addWidget(objects);
}

bool DesignerWindow::save() {
    m_properties->finishEditing();
    return writeTemplate();
}

// On failure the report, the clean state and the title stay as they were, so the designer still
// shows the changes as unsaved.
bool DesignerWindow::writeTemplate() {
    try {
        saveTemplate(m_doc->content(), m_report.fileName());
    } catch (const plat::Exception& e) {
        QMessageBox::critical(this, windowTitle(), e.message());
        return false;
    }
    // The report takes the template only once the file is written; setClean then clears the " *"
    // through cleanChanged.
    m_report.content() = m_doc->content();
    m_doc->undoStack()->setClean();
    return true;
}

void DesignerWindow::showPrepareFailure(const QString& message) {
    m_prepareFailure->setText(QStringLiteral("报表准备失败: %1").arg(message));
    m_prepareFailure->show();
}

// Save gives the result of writing, so a failed write keeps the window open; Discard gives true;
// Cancel, or Escape on the question, gives false.
bool DesignerWindow::maybeSave() {
    // A value still being typed counts as a change before the question.
    m_properties->finishEditing();
    if (m_doc->undoStack()->isClean()) {
        return true;
    }
    const auto answer = QMessageBox::question(
        this, windowTitle(), QStringLiteral("报表模板已修改, 是否保存?"),
        QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel, QMessageBox::Save);
    if (answer == QMessageBox::Save) {
        return writeTemplate();
    }
    return answer == QMessageBox::Discard;
}

// accept and reject both end here. m_closing lets a close already agreed to through closeEvent
// pass without asking again: QDialog::closeEvent calls reject() on a visible dialog, which comes
// back here.
void DesignerWindow::done(int result) {
    if (!m_closing && !maybeSave()) {
        return;
    }
    m_closing = true;
    QDialog::done(result);
}

// An ignored close event leaves the window open.
void DesignerWindow::closeEvent(QCloseEvent* event) {
    if (!maybeSave()) {
        event->ignore();
        return;
    }
    m_closing = true;
    QDialog::closeEvent(event);
}

// Only the first show fits the page. Activating the layout first gives the viewport its real size
// before zoomToFit measures it.
void DesignerWindow::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (!m_shown) {
        // The page starts as large as the window lets it be.
        m_shown = true;
        layout()->activate();
        zoomToFit();
    }
}

// With exactly one selected object that has a value, the reference is appended to its expression.
// Otherwise a new text object 25 × 5 mm at (1, 1) holds the reference alone, named uniquely from
// "Text".
void DesignerWindow::insertField(const QString& reference) {
    if (ReportObject* current = m_doc->current(); current && current->hasValue()) {
        m_doc->changeObjects(
            {current},
            [&](ReportObject& object) { object.setExpression(object.expression() + reference); },
            QStringLiteral("插入字段"));
        return;
    }
    auto text = std::make_unique<TextObject>();
    text->name = m_doc->content().uniqueObjectName(QStringLiteral("Text"));
    text->text = reference;
    text->geometry = QRectF(1, 1, 25, 5);
    std::vector<std::unique_ptr<ReportObject>> objects;
    objects.push_back(std::move(text));
    m_doc->addObjects(std::move(objects), QStringLiteral("插入字段"));
}

// Objects are written in selection order; the clipboard takes ownership of the QMimeData.
void DesignerWindow::copySelection() {
    if (m_doc->selection().isEmpty()) {
        return;
    }
    QList<const ReportObject*> objects;
    for (const ReportObject* object : m_doc->selection()) {
        objects << object;
    }
    auto* mime = new QMimeData;
    mime->setData(QLatin1String(kObjectsMime), objectsToXml(objects));
    QApplication::clipboard()->setMimeData(mime);
}

void DesignerWindow::paste() {
    const QMimeData* mime = QApplication::clipboard()->mimeData();
    if (!mime || !mime->hasFormat(QLatin1String(kObjectsMime))) {
        return;
    }
    ReportTemplate pasted;
    try {
        pasted = templateFromXml(mime->data(QLatin1String(kObjectsMime)), QStringLiteral("剪贴板"));
    } catch (const plat::Exception&) {
        return; // not ours after all: nothing to paste
    }
    // Pasted objects sit a little apart from the originals, under new names.
    ObjectNamer names(m_doc->content());
    // Trailing digits are cut off to find the prefix: "Text12" gives "Text", and "123" gives an
    // empty prefix, so "Object" is used. Each copy also moves 2 mm right and 2 mm down.
    for (auto& object : pasted.objects) {
        object->geometry.translate(2, 2);
        QString prefix = object->name;
        while (!prefix.isEmpty() && prefix.back().isDigit()) {
            prefix.chop(1);
        }
        object->name = names.take(prefix.isEmpty() ? QStringLiteral("Object") : prefix);
    }
    m_doc->addObjects(std::move(pasted.objects), QStringLiteral("粘贴"));
}

// Fewer than two selected objects leave nothing to line up. The anchor itself is left out of the
// change, and all the others change in a single changeObjects call.
void DesignerWindow::align(int edge) {
    const QList<ReportObject*> selection = m_doc->selection();
    if (selection.size() < 2) {
        return;
    }
    // The first selected object is the anchor the others line up with.
    const QRectF anchor = selection.first()->geometry;
    m_doc->changeObjects(
        selection.mid(1),
        [anchor, edge](ReportObject& object) {
            QRectF& r = object.geometry;
            switch (edge) {
            case Left:
                r.moveLeft(anchor.left());
                break;
            case Right:
                r.moveRight(anchor.right());
                break;
            case Top:
                r.moveTop(anchor.top());
                break;
            case Bottom:
                r.moveBottom(anchor.bottom());
                break;
            // The object's centre moves onto the anchor's: anchor left 10 and width 20 give centre
            // 20, so an object 6 wide gets left 17; its size stays.
            case HCenter:
                r.moveLeft(anchor.center().x() - r.width() / 2);
                break;
            // Every value not named above, which is VCenter, centres vertically the same way.
            default:
                r.moveTop(anchor.center().y() - r.height() / 2);
                break;
            }
        },
        QStringLiteral("对齐"));
}

// The zoom is the smaller of the two ratios between the room left in the viewport and the page in
// pixels. At 96 dpi a millimetre is about 3.78 px; an A4 page, 210 × 297 mm, in room 620 × 640
// gives 0.781 and 0.570, so 0.570.
void DesignerWindow::zoomToFit() {
    const QSizeF page = m_doc->content().page.pageSize();
    const QSize room = m_view->viewport()->size() - QSize(60, 60);
    // A viewport of 60 px or less in either direction leaves no room, and the zoom stays as it is.
    if (room.isEmpty()) {
        return;
    }
    const double perMm = logicalDpiX() / 25.4;
    m_canvas->setZoom(
        std::min(room.width() / (page.width() * perMm), room.height() / (page.height() * perMm)));
}

// The dialog offers the report's data set names. The document changes only on OK, through one
// changePage call.
void DesignerWindow::editPage() {
    QStringList names;
    for (const ReportDataSet* ds : m_report.dataSets()) {
        names << ds->userName();
    }
    PageDialog dialog(m_doc->content(), names, this);
    if (dialog.exec() == QDialog::Accepted) {
        m_doc->changePage(dialog.page(), dialog.labels(), dialog.dataSet());
    }
}

// The preview runs over the template as it stands, unsaved, with the real report's data sets and
// print options. Its failure is shown, and the designer stays open.
void DesignerWindow::preview() {
    Report draft;
    draft.content() = m_doc->content();
    draft.dataSets() = m_report.dataSets();
    draft.printOptions = m_report.printOptions;
    try {
        showReport(draft, this);
    } catch (const plat::Exception& e) {
        QMessageBox::critical(this, windowTitle(), e.message());
    }
}

void DesignerWindow::updateTitle() {
    setWindowTitle(QStringLiteral("报表设计 - %1%2")
                       .arg(QFileInfo(m_report.fileName()).fileName(),
                            m_doc->undoStack()->isClean() ? QString() : QStringLiteral(" *")));
}

void designReport(Report& report, QWidget* parent, const QString& prepareFailure) {
    DesignerWindow window(report, parent);
    // An empty message means there was no failure, and the banner stays hidden.
    if (!prepareFailure.isEmpty()) {
        window.showPrepareFailure(prepareFailure);
    }
    const WaitCursorLifted lifted;
    window.exec();
}

} // namespace report
