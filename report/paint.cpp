#include "paint.h"

#include "prepare.h"
#include "reporttemplate.h"

#include <QPaintDevice>
#include <QPainter>

namespace report {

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

void paintLabel(QPainter& painter, const ReportTemplate& tpl, const std::vector<QString>& values,
                const PaintContext& context) {
    for (size_t i = 0; i < tpl.objects.size(); ++i) {
        const ReportObject& object = *tpl.objects[i];
        object.paint(painter, context, i < values.size() ? values[i] : QString());
    }
}

void paintPage(QPainter& painter, const PreparedReport& prepared, int page, double unitsPerMm) {
    const ReportTemplate& tpl = prepared.reportTemplate();
    for (const PreparedLabel& label : prepared.page(page)) {
        PaintContext context;
        context.unitsPerMm = unitsPerMm;
        context.origin = tpl.labelRect(label.cell).topLeft() * unitsPerMm;
        paintLabel(painter, tpl, label.values, context);
    }
}

} // namespace report
