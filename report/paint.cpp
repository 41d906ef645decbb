#include "paint.h"

#include "prepare.h"
#include "reporttemplate.h"

#include <QFontDatabase>
#include <QFontInfo>
#include <QPaintDevice>
#include <QPaintEngine>
#include <QPainter>

namespace report {
namespace {

// Emboldening widens every stroke of a glyph by a 24th of the em, half of
// it on each side, as Qt's own (FreeType's) does, so that bold looks the
// same whoever makes it.
constexpr double kEmboldening = 1.0 / 24;

// Qt's FreeType engine emboldens a face without a bold style by itself on
// raster devices (the screen, label printer pages), for glyphs under this
// many pixels only.
constexpr double kLargestGlyphQtEmboldens = 64;

bool hasBoldFace(const QFont& font) {
    const QFontInfo info(font);
    return QFontDatabase::weight(info.family(), info.styleName()) >= QFont::Bold;
}

} // namespace

QRectF PaintContext::toUnits(const QRectF& mm) const {
    return QRectF(origin.x() + mm.x() * unitsPerMm, origin.y() + mm.y() * unitsPerMm,
                  mm.width() * unitsPerMm, mm.height() * unitsPerMm);
}

QFont PaintContext::font(const QPainter& painter, const QString& family, double points, bool bold,
                         bool italic) const {
    QFont font(family);
    font.setBold(bold);
    font.setItalic(italic);
    // Unhinted, so that text takes the same room at every resolution and
    // the screen shows the line breaks the printer will make.
    font.setHintingPreference(QFont::PreferNoHinting);
    // A point is 25.4/72 mm; Qt turns points into pixels at the device's
    // resolution, so undo that to get the size in painter units.
    const double dpi = painter.device()->logicalDpiY();
    font.setPointSizeF(std::max(0.1, points * 25.4 / 72.0 * unitsPerMm * 72.0 / dpi));
    return font;
}

void paintText(QPainter& painter, const QRectF& box, int flags, const QString& text,
               const QFont& font) {
    const double emPixels = font.pointSizeF() * painter.device()->logicalDpiY() / 72.0;
    const bool qtEmboldens = painter.paintEngine()->type() == QPaintEngine::Raster &&
                             emPixels < kLargestGlyphQtEmboldens;
    if (!font.bold() || hasBoldFace(font) || qtEmboldens) {
        painter.setFont(font);
        painter.drawText(box, flags, text);
        return;
    }
    // The regular glyphs drawn at the corners of a small square, then in
    // their place: widened as emboldening widens them, and still text, whose
    // copies lie so close that a PDF's text reads back once.
    QFont regular = font;
    regular.setBold(false);
    painter.setFont(regular);
    const double half = emPixels * kEmboldening / 2;
    for (const QPointF corner : {QPointF(-1, -1), QPointF(1, -1), QPointF(-1, 1), QPointF(1, 1)}) {
        painter.drawText(box.translated(corner * half), flags, text);
    }
    painter.drawText(box, flags, text);
}

void paintLabel(QPainter& painter, const ReportTemplate& tpl, const std::vector<QString>& values,
                const PaintContext& context) {
    for (size_t i = 0; i < tpl.objects.size(); ++i) {
        const ReportObject& object = *tpl.objects[i];
        object.paint(painter, context, i < values.size() ? values[i] : QString());
    }
}

void paintPage(QPainter& painter, const PreparedReport& prepared, int page, double unitsPerMm,
               double barcodeDotsPerMm) {
    const ReportTemplate& tpl = prepared.reportTemplate();
    for (const PreparedLabel& label : prepared.page(page)) {
        PaintContext context;
        context.unitsPerMm = unitsPerMm;
        context.barcodeDotsPerMm = barcodeDotsPerMm;
        context.origin = tpl.labelRect(label.cell).topLeft() * unitsPerMm;
        paintLabel(painter, tpl, label.values, context);
    }
}

} // namespace report
