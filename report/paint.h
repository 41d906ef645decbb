#pragma once

#include <QFont>
#include <QPointF>
#include <QRectF>
#include <QString>

#include <vector>

class QPainter;

namespace report {

class PreparedReport;
class ReportTemplate;

// Where and at which scale a label is drawn. The painter's units need not be
// device pixels: the designer and the preview draw with a zoomed painter.
struct PaintContext {
    QPointF origin;        // top left corner of the label, painter units
    double unitsPerMm = 1; // painter units per millimetre
    // The dots per millimetre that barcode modules are whole dots of: 0 for
    // the painter's device's own (a printer's raster, a PDF). A screen gives
    // the resolution of the print it shows, so that each barcode is drawn
    // as wide as it prints.
    double barcodeDotsPerMm = 0;
    bool showExpressions = false; // the designer's raw view: expressions, not values

    QRectF toUnits(const QRectF& mm) const;
    double toUnits(double mm) const { return mm * unitsPerMm; }
    // A font whose point size stays true to the paper at this scale on the
    // painter's device.
    QFont font(const QPainter& painter, const QString& family, double points, bool bold,
               bool italic) const;
};

// Draws text into box as QPainter::drawText(box, flags, text) lays it out
// (flags: alignment, Qt::TextWordWrap, Qt::TextWrapAnywhere), in font and
// the painter's pen, laid out once. Bold looks alike on every device for
// each character whose own font (the chosen one, or the one Qt falls back
// to) has no bold face: Qt emboldens such glyphs itself only on raster
// devices and under 64 pixels, and its PDF engine merely prints each glyph
// twice side by side, which leaves letters and digits looking regular; so
// everywhere else the bold is drawn here, as wide as Qt's, and a PDF holds
// the text once.
void paintText(QPainter& painter, const QRectF& box, int flags, const QString& text,
               const QFont& font);

// Draws one label: every object of the template with its value (values
// follow the template's objects; objects without a value get an empty text),
// cut at the label's edge.
void paintLabel(QPainter& painter, const ReportTemplate& tpl, const std::vector<QString>& values,
                const PaintContext& context);

// Draws one prepared page with its top left corner at the painter's origin;
// barcodeDotsPerMm as in PaintContext.
void paintPage(QPainter& painter, const PreparedReport& prepared, int page, double unitsPerMm,
               double barcodeDotsPerMm = 0);

} // namespace report
