/*
 * Draws the page, its label cells, an optional dot grid and the first label's objects at true
 * scale, and turns mouse, keyboard and drop input into edits on a DesignDocument. Object positions
 * are kept in millimetres and converted to pixels through pixelsPerMm and labelOrigin, both of
 * which depend on the zoom. A mouse press chooses a drag mode (create, move or resize), move
 * events carry it out, and release ends it; the steps of a move or resize share one merge id, so
 * the whole drag undoes as a single step. The canvas resizes and repaints itself whenever the
 * document changes, and CanvasView keeps two Rulers aligned with labelOrigin as the zoom and the
 * scrolling change.
 */
#include "designcanvas.h"

#include "designdocument.h"

#include "report/expression.h"
#include "report/output.h"
#include "report/paint.h"
#include "report/prepare.h"

#include <QDragEnterEvent>
#include <QMimeData>
#include <QPainter>
#include <QScrollBar>

#include <cmath>

namespace report {
namespace {

constexpr int kMargin = 24;   // pixels around the page
constexpr double kGridMm = 1; // grid and snap step
// Side of a square resize handle, in pixels.
constexpr double kHandlePx = 7;
// Thickness of each ruler; CanvasView reserves this much viewport margin on the top and the left.
constexpr int kRulerPx = 22;

// Rect and Select both fall through to a rectangle; text and barcode objects get placeholder
// content so they show something once placed.
std::unique_ptr<ReportObject> newObject(DesignTool tool) {
    switch (tool) {
    case DesignTool::Text: {
        auto text = std::make_unique<TextObject>();
        text->text = QStringLiteral("文本");
        return text;
    }
    case DesignTool::Barcode: {
        auto code = std::make_unique<BarcodeObject>();
        code->data = QStringLiteral("12345678");
        return code;
    }
    case DesignTool::Line:
        return std::make_unique<LineObject>();
    case DesignTool::Rect:
    case DesignTool::Select:
        break;
    }
    return std::make_unique<RectObject>();
}

// The size a new object takes when it is placed by a click, not drawn.
QSizeF defaultSize(DesignTool tool) {
    switch (tool) {
    case DesignTool::Text:
        return {20, 5};
    case DesignTool::Barcode:
        return {30, 12};
    case DesignTool::Line:
        return {20, 0};
    default:
        return {20, 10};
    }
}

// Of the count points 0, pitch, 2 pitch ..., the indexes first..last of
// those that lie within from..to; first > last when none does.
std::pair<int, int> pointsWithin(double from, double to, double pitch, int count) {
    // Example: from -3, to 7.5, pitch 2, count 3: first = max(0, ceil(-1.5)) = 0 and last = min(2,
    // floor(3.75)) = 2, so indexes 0..2.
    const double first = std::max(0.0, std::ceil(from / pitch));
    const double last = std::min(count - 1.0, std::floor(to / pitch));
    // Clamping first to count and last to -1 keeps both casts in int range when from or to lie far
    // off the points; an empty range still comes out as first > last.
    return {static_cast<int>(std::min(first, static_cast<double>(count))),
            static_cast<int>(std::max(last, -1.0))};
}

} // namespace

// m_dataSets is a reference, so the list passed in must outlive the canvas.
DesignCanvas::DesignCanvas(DesignDocument& doc, const QList<ReportDataSet*>& dataSets,
                           QWidget* parent)
    : QWidget(parent)
    , m_doc(doc)
    , m_dataSets(dataSets) {
    setObjectName(QStringLiteral("designCanvas"));
    setFocusPolicy(Qt::StrongFocus);
    setAcceptDrops(true);
    setMouseTracking(true);
    // A content change can alter the page size, so the widget takes its new size hint before it
    // repaints.
    connect(&m_doc, &DesignDocument::changed, this, [this] {
        resize(sizeHint());
        update();
    });
    connect(&m_doc, &DesignDocument::selectionChanged, this, qOverload<>(&QWidget::update));
    resize(sizeHint());
}

void DesignCanvas::setZoom(double zoom) {
    // zoomChanged lets CanvasView realign its rulers to the new scale.
    m_zoom = std::clamp(zoom, 0.25, 16.0);
    resize(sizeHint());
    update();
    emit zoomChanged();
}

double DesignCanvas::pixelsPerMm() const {
    // Example: zoom 4 at 96 dpi gives 4 × 96 / 25.4 ≈ 15.1 pixels per millimetre.
    return m_zoom * logicalDpiX() / 25.4;
}

QPointF DesignCanvas::labelOrigin() const {
    // labelRect is in page millimetres, so its corner is scaled and then offset by the margin
    // around the paper.
    return QPointF(kMargin, kMargin) + m_doc.content().labelRect(0).topLeft() * pixelsPerMm();
}

QPointF DesignCanvas::toMm(const QPointF& pixels) const {
    // Inverse of toPixels; points left of or above the label come out negative.
    return (pixels - labelOrigin()) / pixelsPerMm();
}

QRectF DesignCanvas::toPixels(const QRectF& mm) const {
    const double k = pixelsPerMm();
    return QRectF(labelOrigin() + mm.topLeft() * k, mm.size() * k);
}

void DesignCanvas::setTool(DesignTool tool) {
    m_tool = tool;
    setCursor(tool == DesignTool::Select ? Qt::ArrowCursor : Qt::CrossCursor);
}

void DesignCanvas::setShowGrid(bool on) {
    m_showGrid = on;
    update();
}

void DesignCanvas::setSnap(bool on) {
    m_snap = on;
}

void DesignCanvas::setShowExpressions(bool on) {
    m_showExpressions = on;
    update();
}

QSize DesignCanvas::sizeHint() const {
    // Page size in millimetres scaled to pixels and rounded up, plus the margin on both sides.
    const QSizeF page = m_doc.content().page.pageSize() * pixelsPerMm();
    return QSize(qCeil(page.width()) + 2 * kMargin, qCeil(page.height()) + 2 * kMargin);
}

double DesignCanvas::snapped(double mm) const {
    // With snapping, positions round to the 1 mm grid; without it, they still round to tenths, so
    // 12.37 becomes 12 or 12.4 respectively.
    return m_snap ? std::round(mm / kGridMm) * kGridMm : std::round(mm * 10) / 10;
}

QPointF DesignCanvas::snapped(const QPointF& mm) const {
    return QPointF(snapped(mm.x()), snapped(mm.y()));
}

void DesignCanvas::paintEvent(QPaintEvent* event) {
    const ReportTemplate& tpl = m_doc.content();
    const double k = pixelsPerMm();
    QPainter painter(this);
    painter.fillRect(rect(), palette().color(QPalette::Dark));
    const QRectF paper(QPointF(kMargin, kMargin), tpl.page.pageSize() * k);
    painter.fillRect(paper.translated(3, 3), QColor(0, 0, 0, 90));
    painter.fillRect(paper, Qt::white);

    // A grid may hold a million cells and the label a dot per millimetre
    // over metres: only what lies in the area to paint (a pixel more for the
    // pens) is drawn, so a repaint costs the same whatever their number.
    const QRectF area = QRectF(event->rect()).adjusted(-2, -2, 2, 2);
    const LabelGrid& grid = tpl.labels;
    const GridFit fit = fitGrid(tpl.page, grid);
    // Top left of the first label cell in pixels: the paper corner plus the page margins.
    const QPointF cells = paper.topLeft() + QPointF(tpl.page.marginLeft, tpl.page.marginTop) * k;
    // A cell meets the area when its left (top) edge lies at most one label
    // width (height) before it.
    const auto [firstColumn, lastColumn] =
        pointsWithin((area.left() - cells.x()) / k - grid.labelWidth,
                     (area.right() - cells.x()) / k, grid.labelWidth + grid.gapX, fit.across);
    const auto [firstRow, lastRow] =
        pointsWithin((area.top() - cells.y()) / k - grid.labelHeight,
                     (area.bottom() - cells.y()) / k, grid.labelHeight + grid.gapY, fit.down);
    painter.setPen(QPen(QColor(120, 160, 220), 0, Qt::DashLine));
    for (int row = firstRow; row <= lastRow; ++row) {
        for (int column = firstColumn; column <= lastColumn; ++column) {
            // Cells are numbered row by row, fit.across to a row, and labelRect takes that running
            // index.
            const QRectF box = tpl.labelRect(row * fit.across + column);
            // labelRect is measured from the paper corner, not from labelOrigin.
            painter.drawRect(QRectF(paper.topLeft() + box.topLeft() * k, box.size() * k));
        }
    }

    // The first label's area in canvas pixels; the dot grid is laid out from its corner.
    const QRectF label = toPixels(QRectF(QPointF(), tpl.labelRect(0).size()));
    if (m_showGrid) {
        // Dots closer than 6 pixels would crowd together, so the step widens to 5 mm; at about 15
        // pixels per millimetre it stays at 1 mm.
        const double step = k * kGridMm >= 6 ? kGridMm : 5 * kGridMm;
        const auto [firstX, lastX] =
            pointsWithin((area.left() - label.left()) / k, (area.right() - label.left()) / k, step,
                         static_cast<int>(std::floor(grid.labelWidth / step + 1e-9)) + 1);
        const auto [firstY, lastY] =
            pointsWithin((area.top() - label.top()) / k, (area.bottom() - label.top()) / k, step,
                         static_cast<int>(std::floor(grid.labelHeight / step + 1e-9)) + 1);
        // The dot size grows with the zoom but never drops below one pixel.
        painter.setPen(QPen(QColor(200, 200, 200), std::max(1.0, k * 0.08)));
        for (int x = firstX; x <= lastX; ++x) {
            for (int y = firstY; y <= lastY; ++y) {
                painter.drawPoint(label.topLeft() + QPointF(x, y) * (step * k));
            }
        }
    }

    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    PaintContext context;
    context.origin = labelOrigin();
    context.unitsPerMm = k;
    // Barcode modules are laid out at the kPdfDpi density rather than at the screen's.
    context.barcodeDotsPerMm = kPdfDpi / 25.4;
    context.showExpressions = m_showExpressions;
    // One value per object, in object order: either its expression text or a sample value taken
    // from the data sets.
    std::vector<QString> values;
    if (m_showExpressions) {
        for (const auto& object : tpl.objects) {
            values.push_back(object->expression());
        }
    } else {
        values = sampleValues(tpl, m_dataSets);
    }
    paintLabel(painter, tpl, values, context);

    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setBrush(Qt::NoBrush);
    // Outlines are drawn over the content: selected objects solid blue, others dotted grey, so
    // that even empty objects stay visible.
    for (const auto& object : tpl.objects) {
        const bool selected = m_doc.selection().contains(object.get());
        painter.setPen(selected ? QPen(QColor(0, 110, 230), 0)
                                : QPen(QColor(170, 170, 170), 0, Qt::DotLine));
        painter.drawRect(toPixels(object->geometry));
    }
    // Handles appear only on the current object, not on every selected one.
    if (const ReportObject* current = m_doc.current()) {
        painter.setPen(QColor(0, 110, 230));
        painter.setBrush(Qt::white);
        const QRectF box = toPixels(current->geometry);
        for (int h = 0; h < 8; ++h) {
            painter.drawRect(handleRect(box, h));
        }
    }
    // Rubber band of an object being drawn, from the press point to the pointer.
    if (m_drag == Drag::Create) {
        painter.setPen(QPen(QColor(0, 110, 230), 0, Qt::DashLine));
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(toPixels(QRectF(m_pressMm, m_currentMm).normalized()));
    }
}

QRectF DesignCanvas::handleRect(const QRectF& box, int handle) const {
    // This order matches handleAt and the resize switch in mouseMoveEvent: corners have even
    // indexes, edge middles odd ones.
    static const QPointF places[8] = {{0, 0}, {0.5, 0}, {1, 0}, {1, 0.5},
                                      {1, 1}, {0.5, 1}, {0, 1}, {0, 0.5}};
    const QPointF at(box.left() + box.width() * places[handle].x(),
                     box.top() + box.height() * places[handle].y());
    return QRectF(at - QPointF(kHandlePx / 2, kHandlePx / 2), QSizeF(kHandlePx, kHandlePx));
}

int DesignCanvas::handleAt(const QPointF& pixels) const {
    const ReportObject* current = m_doc.current();
    if (!current) {
        return -1;
    }
    const QRectF box = toPixels(current->geometry);
    for (int h = 0; h < 8; ++h) {
        // The hit area reaches 2 pixels beyond the drawn handle on each side.
        if (handleRect(box, h).adjusted(-2, -2, 2, 2).contains(pixels)) {
            return h;
        }
    }
    return -1;
}

ReportObject* DesignCanvas::objectAt(const QPointF& mm) const {
    const auto& objects = m_doc.content().objects;
    // The topmost object is drawn last; thin lines get some room to be hit.
    for (auto it = objects.rbegin(); it != objects.rend(); ++it) {
        const QRectF box = (*it)->geometry.normalized();
        // A line has zero width or height, so any box thinner than 1 mm also counts as hit within
        // 0.8 mm of it.
        const double slack = box.width() < 1 || box.height() < 1 ? 0.8 : 0;
        if (box.adjusted(-slack, -slack, slack, slack).contains(mm)) {
            return it->get();
        }
    }
    return nullptr;
}

void DesignCanvas::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        return;
    }
    setFocus();
    const QPointF mm = toMm(event->position());
    // Snapped for drawing a new object; a move replaces this with the raw point further down.
    m_pressMm = snapped(mm);
    m_currentMm = m_pressMm;
    if (m_tool != DesignTool::Select) {
        // Drawing tools ignore objects under the pointer: every left press starts a new object.
        m_drag = Drag::Create;
        return;
    }
    m_handle = handleAt(event->position());
    if (m_handle >= 0) {
        m_drag = Drag::Resize;
        // A resize records only the current object's starting geometry.
        m_startGeometry = {m_doc.current()->geometry};
        // A fresh merge id lets every step of this drag merge into one undo command.
        m_mergeId = m_doc.newMergeId();
        return;
    }
    ReportObject* hit = objectAt(mm);
    if (!hit) {
        // A click on empty space clears the selection.
        m_doc.select({});
        return;
    }
    QList<ReportObject*> selection = m_doc.selection();
    if (event->modifiers() & Qt::ControlModifier) {
        // Ctrl toggles the hit object's membership in the selection and starts no drag.
        if (!selection.removeOne(hit)) {
            selection << hit;
        }
        m_doc.select(selection);
        return;
    }
    // Pressing on an object that is already selected keeps the whole selection, so all of it moves
    // together.
    if (!selection.contains(hit)) {
        m_doc.select({hit});
    }
    m_drag = Drag::Move;
    // Moves keep the unsnapped press point, and mouseMoveEvent snaps the first object's corner
    // instead; that way the grab offset itself is never rounded.
    m_pressMm = mm;
    m_startGeometry.clear();
    // Start geometries are stored in selection order, which is the order the move lambda walks the
    // targets.
    for (const ReportObject* object : m_doc.selection()) {
        m_startGeometry << object->geometry;
    }
    m_mergeId = m_doc.newMergeId();
}

void DesignCanvas::mouseMoveEvent(QMouseEvent* event) {
    if (m_drag == Drag::None) {
        const int handle = handleAt(event->position());
        // Handles 0 and 4 get one diagonal cursor, 2 and 6 the other, 1 and 5 a vertical one, and
        // 3 and 7 a horizontal one.
        setCursor(m_tool != DesignTool::Select ? Qt::CrossCursor
                  : handle < 0                 ? Qt::ArrowCursor
                  : handle % 4 == 0            ? Qt::SizeFDiagCursor
                  : handle % 4 == 2            ? Qt::SizeBDiagCursor
                  : handle % 4 == 1            ? Qt::SizeVerCursor
                                               : Qt::SizeHorCursor);
        return;
    }
    const QPointF mm = toMm(event->position());
    if (m_drag == Drag::Create) {
        m_currentMm = snapped(mm);
        update();
        return;
    }
    // The selection may have changed under the drag (an undo from the
    // keyboard): the drag ends there.
    const bool lost = m_drag == Drag::Resize ? m_doc.current() == nullptr
                                             : m_doc.selection().size() != m_startGeometry.size();
    if (lost) {
        m_drag = Drag::None;
        return;
    }
    if (m_drag == Drag::Move) {
        // The first object's corner snaps to the grid; the others keep their distance.
        const QPointF raw = mm - m_pressMm;
        const QPointF corner = snapped(m_startGeometry.first().topLeft() + raw);
        const QPointF delta = corner - m_startGeometry.first().topLeft();
        // The geometry check makes sure that a drag returning to its start still puts back objects
        // that were moved earlier in it.
        if (delta.isNull() && m_doc.selection().first()->geometry == m_startGeometry.first()) {
            return;
        }
        const QList<ReportObject*> targets = m_doc.selection();
        // ChangeObjectsCommand calls the change once per target in list order, so the counter i
        // pairs each target with its own starting rectangle.
        QList<QRectF> start = m_startGeometry;
        m_doc.changeObjects(
            targets,
            [&, i = 0](ReportObject& object) mutable {
                object.geometry = start[i++].translated(delta);
            },
            QStringLiteral("移动"), m_mergeId);
        return;
    }
    // Each step recomputes from the starting geometry, so the box follows the pointer absolutely
    // instead of adding up small steps.
    const QPointF at = snapped(mm);
    QRectF box = m_startGeometry.first();
    switch (m_handle) {
    case 0:
        box.setTopLeft(at);
        break;
    case 1:
        box.setTop(at.y());
        break;
    case 2:
        box.setTopRight(at);
        break;
    case 3:
        box.setRight(at.x());
        break;
    case 4:
        box.setBottomRight(at);
        break;
    case 5:
        box.setBottom(at.y());
        break;
    case 6:
        box.setBottomLeft(at);
        break;
    default:
        box.setLeft(at.x());
        break;
    }
    // Dragging an edge past the opposite one would give a negative size; normalizing flips the box
    // instead.
    box = box.normalized();
    m_doc.changeObjects(
        {m_doc.current()}, [box](ReportObject& object) { object.geometry = box; },
        QStringLiteral("调整大小"), m_mergeId);
}

void DesignCanvas::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        return;
    }
    // The drag mode is cleared first, so every path out of here leaves no drag running.
    const Drag drag = std::exchange(m_drag, Drag::None);
    if (drag == Drag::Create) {
        QRectF box = QRectF(m_pressMm, snapped(toMm(event->position()))).normalized();
        // A drag under 1 mm in both directions counts as a click: for example, a barcode placed
        // this way gets 30 × 12 mm at the press point.
        if (box.width() < 1 && box.height() < 1) {
            box = QRectF(m_pressMm, defaultSize(m_tool));
        }
        createObject(box);
    }
}

void DesignCanvas::createObject(const QRectF& mm) {
    auto object = newObject(m_tool);
    // The name is the kind's prefix made unique within the template.
    object->name = m_doc.content().uniqueObjectName(objectNamePrefix(object->kind()));
    object->geometry = mm;
    if (object->kind() == ObjectKind::Line) {
        // A line drawn mostly across is horizontal, else vertical.
        if (mm.width() >= mm.height()) {
            object->geometry.setHeight(0);
        } else {
            object->geometry.setWidth(0);
        }
    }
    std::vector<std::unique_ptr<ReportObject>> objects;
    objects.push_back(std::move(object));
    m_doc.addObjects(std::move(objects), QStringLiteral("添加对象"));
    // Each tool use places one object; the tool then returns to Select, and toolFinished tells any
    // listener.
    setTool(DesignTool::Select);
    emit toolFinished();
    update();
}

void DesignCanvas::keyPressEvent(QKeyEvent* event) {
    // Ctrl moves or resizes by 0.1 mm, otherwise the step is 1 mm.
    const double step = event->modifiers() & Qt::ControlModifier ? 0.1 : 1.0;
    QPointF delta;
    switch (event->key()) {
    case Qt::Key_Left:
        delta = {-step, 0};
        break;
    case Qt::Key_Right:
        delta = {step, 0};
        break;
    case Qt::Key_Up:
        delta = {0, -step};
        break;
    case Qt::Key_Down:
        delta = {0, step};
        break;
    case Qt::Key_Delete:
        // Deletion goes through the document as an undoable command.
        m_doc.deleteSelection();
        return;
    default:
        QWidget::keyPressEvent(event);
        return;
    }
    // Arrow keys are consumed even when nothing is selected; they never reach the base class.
    if (m_doc.selection().isEmpty()) {
        return;
    }
    // Whole tenths of a millimetre, despite binary fractions.
    const auto tenths = [](double mm) {
        return std::round(mm * 10) / 10;
    };
    if (event->modifiers() & Qt::ShiftModifier) {
        // Shift with an arrow resizes: right and down grow, left and up shrink.
        m_doc.changeObjects(
            m_doc.selection(),
            [delta, tenths](ReportObject& object) {
                QRectF& r = object.geometry;
                // Width and height stop at zero: shrinking a 0.5 mm box by 1 mm leaves 0.
                r.setWidth(std::max(0.0, tenths(r.width() + delta.x())));
                r.setHeight(std::max(0.0, tenths(r.height() + delta.y())));
            },
            QStringLiteral("调整大小"));
        return;
    }
    m_doc.changeObjects(
        m_doc.selection(),
        [delta, tenths](ReportObject& object) {
            const QPointF at = object.geometry.topLeft() + delta;
            object.geometry.moveTopLeft(QPointF(tenths(at.x()), tenths(at.y())));
        },
        QStringLiteral("移动"));
}

void DesignCanvas::dragEnterEvent(QDragEnterEvent* event) {
    if (event->mimeData()->hasFormat(QLatin1String(kFieldMime))) {
        event->acceptProposedAction();
    }
}

void DesignCanvas::dragMoveEvent(QDragMoveEvent* event) {
    if (event->mimeData()->hasFormat(QLatin1String(kFieldMime))) {
        event->acceptProposedAction();
    }
}

void DesignCanvas::dropEvent(QDropEvent* event) {
    // A drop carrying no field mime data gives an empty reference and is ignored.
    const QString reference = QString::fromUtf8(event->mimeData()->data(QLatin1String(kFieldMime)));
    if (reference.isEmpty()) {
        return;
    }
    event->acceptProposedAction();
    const QPointF mm = toMm(event->position());
    ReportObject* hit = objectAt(mm);
    // An object that holds a value gets the reference appended to its current expression.
    if (hit && hit->hasValue()) {
        // Dropped on a text or barcode object: the field joins its text.
        m_doc.changeObjects(
            {hit},
            [&](ReportObject& object) { object.setExpression(object.expression() + reference); },
            QStringLiteral("插入字段"));
        m_doc.select({hit});
        return;
    }
    auto text = std::make_unique<TextObject>();
    text->name = m_doc.content().uniqueObjectName(QStringLiteral("Text"));
    text->text = reference;
    // Otherwise a new 25 × 5 mm text object holding just the reference is placed at the snapped
    // drop point.
    text->geometry = QRectF(snapped(mm), QSizeF(25, 5));
    std::vector<std::unique_ptr<ReportObject>> objects;
    objects.push_back(std::move(text));
    m_doc.addObjects(std::move(objects), QStringLiteral("插入字段"));
}

Ruler::Ruler(Qt::Orientation orientation, QWidget* parent)
    : QWidget(parent)
    , m_orientation(orientation) {
    setAutoFillBackground(true);
}

void Ruler::setScale(double pixelsPerMm, double originPixels) {
    m_pixelsPerMm = pixelsPerMm;
    m_origin = originPixels;
    update();
}

void Ruler::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), palette().color(QPalette::Window));
    painter.setPen(palette().color(QPalette::WindowText));
    QFont font = painter.font();
    font.setPixelSize(9);
    painter.setFont(font);
    const bool across = m_orientation == Qt::Horizontal;
    const int length = across ? width() : height();
    const int depth = across ? height() : width();
    // Numbers every 10 mm, or further apart when zoomed out.
    int labelEvery = 10;
    // Example: at 2 pixels per millimetre, 10 mm is only 20 pixels, so numbers appear every 20 mm
    // (40 pixels).
    while (labelEvery * m_pixelsPerMm < 30) {
        labelEvery *= 2;
    }
    // Only the millimetres visible along the widget are walked, including negative ones before the
    // label's origin.
    const int first = static_cast<int>(std::floor(-m_origin / m_pixelsPerMm));
    const int last = static_cast<int>(std::ceil((length - m_origin) / m_pixelsPerMm));
    for (int mm = first; mm <= last; ++mm) {
        const bool labelled = mm % labelEvery == 0;
        // Below 3 pixels per millimetre, only the 5 mm ticks and the numbered ones are drawn.
        if (!labelled && m_pixelsPerMm < 3 && mm % 5 != 0) {
            continue;
        }
        const double at = m_origin + mm * m_pixelsPerMm;
        // Tick length: numbered ticks nearly fill the depth, 5 mm ticks take half of it, and the
        // rest a quarter.
        const int tick = labelled ? depth - 2 : mm % 5 == 0 ? depth / 2 : depth / 4;
        if (across) {
            painter.drawLine(QPointF(at, depth), QPointF(at, depth - tick));
            if (labelled) {
                painter.drawText(QPointF(at + 2, 10), QString::number(mm));
            }
        } else {
            painter.drawLine(QPointF(depth, at), QPointF(depth - tick, at));
            if (labelled) {
                painter.drawText(QPointF(1, at + 10), QString::number(mm));
            }
        }
    }
}

CanvasView::CanvasView(DesignCanvas* canvas, QWidget* parent)
    : QScrollArea(parent)
    , m_canvas(canvas)
    , m_top(new Ruler(Qt::Horizontal, this))
    , m_left(new Ruler(Qt::Vertical, this)) {
    // Leaves a strip above and left of the viewport; the rulers are children of the scroll area
    // and resizeEvent places them in that strip.
    setViewportMargins(kRulerPx, kRulerPx, 0, 0);
    setWidget(canvas);
    setAlignment(Qt::AlignCenter);
    setBackgroundRole(QPalette::Dark);
    connect(canvas, &DesignCanvas::zoomChanged, this, &CanvasView::updateRulers);
}

void CanvasView::updateRulers() {
    // The label origin is mapped into viewport coordinates, which shift as the canvas scrolls or
    // is centred.
    const QPointF origin = m_canvas->mapTo(viewport(), m_canvas->labelOrigin().toPoint());
    m_top->setScale(m_canvas->pixelsPerMm(), origin.x());
    m_left->setScale(m_canvas->pixelsPerMm(), origin.y());
}

void CanvasView::resizeEvent(QResizeEvent* event) {
    QScrollArea::resizeEvent(event);
    const QRect area = viewport()->geometry();
    // Each ruler runs along the full length of the viewport, just outside its edge.
    m_top->setGeometry(area.left(), area.top() - kRulerPx, area.width(), kRulerPx);
    m_left->setGeometry(area.left() - kRulerPx, area.top(), kRulerPx, area.height());
    updateRulers();
}

void CanvasView::scrollContentsBy(int dx, int dy) {
    QScrollArea::scrollContentsBy(dx, dy);
    // Scrolling moves the canvas under the viewport, so the rulers must shift with it.
    updateRulers();
}

} // namespace report
