/*
 * PageView paints one page of a PreparedReport at a given zoom, and PreviewWindow wraps it in a
 * scroll area under a toolbar of print, export, zoom and page actions. The window keeps the
 * current page and zoom itself, and every change goes through refresh(), which passes the report's
 * prepared pages, the page and the zoom to the view and rewrites the page label. The view sizes
 * itself from the page size in millimetres, the zoom and the screen's logical DPI, and draws
 * nothing but background when there is no page to show. Print and export run inside guarded(), so
 * an exception they raise becomes a message box and the dialog stays open.
 */
#include "previewwindow.h"

#include "reportprint.h"

#include "report/output.h"
#include "report/paint.h"
#include "report/report.h"

#include "platform/exception.h"

#include <QFileDialog>
#include <QLabel>
#include <QMessageBox>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolBar>
#include <QVBoxLayout>

namespace report {
namespace {

// The bounds setZoom clamps to: zooming in from 8 gives 10, which is clamped back to 8.
constexpr double kMinZoom = 0.25;
constexpr double kMaxZoom = 8;
// This margin is added on each side, so it appears twice in sizeHint.
constexpr int kPageMargin = 16; // pixels around the page

} // namespace

PageView::PageView(QWidget* parent)
    : QWidget(parent) {
    // paintEvent fills its whole rect itself, so Qt need not erase the background before each
    // paint.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

// The pointer is only stored, not owned, and may be null. The resize lets the scroll area see the
// new zoomed size before the repaint that update() schedules.
void PageView::show(const PreparedReport* prepared, int page, double zoom) {
    m_prepared = prepared;
    m_page = page;
    m_zoom = zoom;
    resize(sizeHint());
    update();
}

// Screen pixels per millimetre. For example, at 96 DPI and zoom 1 this is 96 / 25.4 ≈ 3.78.
double PageView::unitsPerMm() const {
    return m_zoom * logicalDpiX() / 25.4;
}

// For example, an A4 page of 210 × 297 mm at 96 DPI and zoom 1 gives ceil(793.7) + 32 = 826 by
// ceil(1122.5) + 32 = 1155.
QSize PageView::sizeHint() const {
    if (!m_prepared) {
        return QSize(200, 200);
    }
    const QSizeF mm = m_prepared->reportTemplate().page.pageSize();
    return QSize(qCeil(mm.width() * unitsPerMm()) + 2 * kPageMargin,
                 qCeil(mm.height() * unitsPerMm()) + 2 * kPageMargin);
}

void PageView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), palette().color(QPalette::Dark));
    // With no prepared pages, or a page index past the end, only the dark background is drawn.
    if (!m_prepared || m_page >= m_prepared->pageCount()) {
        return;
    }
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    const QSizeF mm = m_prepared->reportTemplate().page.pageSize();
    const QRectF paper(kPageMargin, kPageMargin, mm.width() * unitsPerMm(),
                       mm.height() * unitsPerMm());
    // Draws a black shadow 3 pixels down and to the right, under the white paper.
    painter.fillRect(paper.translated(3, 3), Qt::black);
    painter.fillRect(paper, Qt::white);
    // Moves the origin to the paper's corner, so paintPage can draw from (0, 0) in
    // millimetre-scaled units.
    painter.translate(paper.topLeft());
    paintPage(painter, *m_prepared, m_page, unitsPerMm(), kPdfDpi / 25.4);
}

// The view, scroll area and label are created without a parent; the scroll area, toolbar and
// layout take them over below.
PreviewWindow::PreviewWindow(Report& report, QWidget* parent)
    : QDialog(parent)
    , m_report(report)
    , m_view(new PageView)
    , m_scroll(new QScrollArea)
    , m_pageLabel(new QLabel) {
    setObjectName(QStringLiteral("PreviewWindow"));
    setWindowTitle(QStringLiteral("打印预览"));
    setWindowFlags(windowFlags() | Qt::WindowMaximizeButtonHint);
    resize(900, 700);

    auto* bar = new QToolBar;
    bar->setToolButtonStyle(Qt::ToolButtonTextOnly);
    // Adds a toolbar action with an object name and a shortcut; an empty QKeySequence leaves the
    // action without one.
    const auto add = [&](const QString& text, const QString& name, const QKeySequence& key,
                         auto slot) {
        QAction* action = bar->addAction(text, this, slot);
        action->setObjectName(name);
        action->setShortcut(key);
        return action;
    };
    // Print and export can throw, so they run through guarded(), which turns a failure into a
    // message instead of an exception escaping the slot.
    add(QStringLiteral("打印"), QStringLiteral("print"), QKeySequence::Print,
        [this] { guarded([this] { print(); }); });
    add(QStringLiteral("导出PDF"), QStringLiteral("exportPdf"), QKeySequence(),
        [this] { guarded([this] { exportToPdf(); }); });
    bar->addSeparator();
    // Zoom changes by a factor of 1.25 per step: two steps in from 1 give 1.5625. setZoom clamps
    // the result to the allowed range.
    add(QStringLiteral("放大"), QStringLiteral("zoomIn"), QKeySequence::ZoomIn,
        [this] { setZoom(m_zoom * 1.25); });
    add(QStringLiteral("缩小"), QStringLiteral("zoomOut"), QKeySequence::ZoomOut,
        [this] { setZoom(m_zoom / 1.25); });
    add(QStringLiteral("整页"), QStringLiteral("fitPage"), QKeySequence(), [this] { fitPage(); });
    bar->addSeparator();
    add(QStringLiteral("首页"), QStringLiteral("firstPage"), QKeySequence(Qt::Key_Home),
        [this] { goToPage(0); });
    // goToPage clamps, so "previous" on the first page stays on page 0.
    add(QStringLiteral("上一页"), QStringLiteral("previousPage"), QKeySequence(Qt::Key_PageUp),
        [this] { goToPage(m_page - 1); });
    add(QStringLiteral("下一页"), QStringLiteral("nextPage"), QKeySequence(Qt::Key_PageDown),
        [this] { goToPage(m_page + 1); });
    add(QStringLiteral("末页"), QStringLiteral("lastPage"), QKeySequence(Qt::Key_End),
        [this] { goToPage(pageCount() - 1); });
    bar->addSeparator();
    bar->addWidget(m_pageLabel);
    bar->addSeparator();
    add(QStringLiteral("关闭"), QStringLiteral("close"), QKeySequence(Qt::Key_Escape),
        [this] { accept(); });

    m_scroll->setWidget(m_view);
    m_scroll->setAlignment(Qt::AlignCenter);
    m_scroll->setBackgroundRole(QPalette::Dark);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(bar);
    layout->addWidget(m_scroll);

    // Labels are small: start with a zoom that shows them large enough.
    const QSizeF mm = m_report.preparedOrNow().reportTemplate().page.pageSize();
    // A page under 100 mm on both sides, for example a 60 × 40 mm label, opens at zoom 3. This
    // setZoom also runs the first refresh, which shows page 0.
    setZoom(mm.width() < 100 && mm.height() < 100 ? 3 : 1);
}

// Zero when the report holds no prepared pages.
int PreviewWindow::pageCount() const {
    const PreparedReport* prepared = m_report.prepared();
    return prepared ? prepared->pageCount() : 0;
}

void PreviewWindow::goToPage(int page) {
    // The upper bound is kept at 0 or more, so std::clamp never gets hi < lo when there are no
    // pages. With 5 pages, goToPage(7) lands on index 4.
    m_page = std::clamp(page, 0, std::max(0, pageCount() - 1));
    refresh();
}

void PreviewWindow::setZoom(double zoom) {
    m_zoom = std::clamp(zoom, kMinZoom, kMaxZoom);
    refresh();
}

// Chooses the zoom at which the whole page fits in the viewport minus the margins, whatever the
// current zoom. For example, room of 828 × 608 px for A4 at 3.78 px/mm gives min(1.04, 0.54) =
// 0.54.
void PreviewWindow::fitPage() {
    const QSizeF mm = m_report.preparedOrNow().reportTemplate().page.pageSize();
    const QSize room = m_scroll->viewport()->size() - QSize(2 * kPageMargin, 2 * kPageMargin);
    const double perMm = logicalDpiX() / 25.4;
    setZoom(std::min(room.width() / (mm.width() * perMm), room.height() / (mm.height() * perMm)));
}

// The label shows a 1-based page number and the zoom as a rounded percentage: for example, zoom
// 1.5625 shows 156%.
void PreviewWindow::refresh() {
    m_view->show(m_report.prepared(), m_page, m_zoom);
    m_pageLabel->setText(pageCount() == 0 ? QStringLiteral(" 没有页面 ")
                                          : QStringLiteral(" 第 %1 / %2 页  %3% ")
                                                .arg(m_page + 1)
                                                .arg(pageCount())
                                                .arg(qRound(m_zoom * 100)));
}

// plat::Exception is caught first so its own message is shown; any other std::exception shows
// what(). Other exception types are not caught here.
void PreviewWindow::guarded(const std::function<void()>& work) {
    try {
        work();
    } catch (const plat::Exception& e) {
        QMessageBox::critical(this, windowTitle(), e.message());
    } catch (const std::exception& e) {
        QMessageBox::critical(this, windowTitle(), QString::fromUtf8(e.what()));
    }
}

void PreviewWindow::print() {
    printReport(m_report, this);
}

// An empty path means the save dialog was cancelled. ".pdf" is appended unless the name already
// ends in it, in any case: "a" becomes "a.pdf", while "A.PDF" is kept as it is.
void PreviewWindow::exportToPdf() {
    QString path = QFileDialog::getSaveFileName(this, QStringLiteral("导出PDF"), QString(),
                                                QStringLiteral("PDF 文件 (*.pdf)"));
    if (path.isEmpty()) {
        return;
    }
    if (!path.endsWith(QLatin1String(".pdf"), Qt::CaseInsensitive)) {
        path += QLatin1String(".pdf");
    }
    exportPdf(m_report.preparedOrNow(), path);
}

} // namespace report
