#include "reportobjects.h"

#include "barcode/barcodepainter.h"
#include "barcode/symbology.h"
#include "paint.h"

#include <QFontMetricsF>
#include <QPainter>

namespace report {
namespace {

Qt::Alignment alignment(HAlign h, VAlign v) {
    Qt::Alignment a = h == HAlign::Left    ? Qt::AlignLeft
                      : h == HAlign::Right ? Qt::AlignRight
                                           : Qt::AlignHCenter;
    return a | (v == VAlign::Top      ? Qt::AlignTop
                : v == VAlign::Bottom ? Qt::AlignBottom
                                      : Qt::AlignVCenter);
}

// The size of a box of an object turned by rotation as the object lays
// itself out in it, upright.
QSizeF uprightSize(const QSizeF& size, int rotation) {
    return rotation % 180 == 0 ? size : size.transposed();
}

// Turns the painter so that a rotated object is laid out upright in the
// returned box, centred on the object's place.
QRectF rotateInto(QPainter& painter, const QRectF& box, int rotation) {
    painter.translate(box.center());
    painter.rotate(-rotation);
    const QSizeF size = uprightSize(box.size(), rotation);
    return QRectF(QPointF(-size.width() / 2, -size.height() / 2), size);
}

// An outlined box with a note inside: what the designer shows for a barcode
// in its raw view, or for one that cannot be encoded.
void drawPlaceholder(QPainter& painter, const PaintContext& context, const QRectF& box,
                     const QString& note, const QColor& color) {
    painter.save();
    painter.setPen(QPen(color, 0, Qt::DashLine));
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(box);
    painter.setFont(context.font(painter, QStringLiteral("WenQuanYi Micro Hei"), 6, false, false));
    painter.drawText(box, Qt::AlignCenter | Qt::TextWrapAnywhere, note);
    painter.restore();
}

bool fitsBox(const QFont& font, const QPainter& painter, const QRectF& box, int flags,
             const QString& text) {
    const QRectF needed = QFontMetricsF(font, painter.device()).boundingRect(box, flags, text);
    return needed.width() <= box.width() + 0.01 && needed.height() <= box.height() + 0.01;
}

// The longest start of text that fits box together with an ellipsis, ended
// in one; a character is never split.
QString elidedToFit(const QFont& font, const QPainter& painter, const QRectF& box, int flags,
                    const QString& text) {
    const QString ellipsis(QChar(0x2026));
    const auto cut = [&](qsizetype length) {
        if (length > 0 && text.at(length - 1).isHighSurrogate()) {
            --length;
        }
        return text.left(length) + ellipsis;
    };
    qsizetype fitting = 0;
    qsizetype tooLong = text.size();
    while (tooLong - fitting > 1) {
        const qsizetype middle = (fitting + tooLong) / 2;
        if (fitsBox(font, painter, box, flags, cut(middle))) {
            fitting = middle;
        } else {
            tooLong = middle;
        }
    }
    return cut(fitting);
}

} // namespace

QString objectNamePrefix(ObjectKind kind) {
    switch (kind) {
    case ObjectKind::Text:
        return QStringLiteral("Text");
    case ObjectKind::Barcode:
        return QStringLiteral("Barcode");
    case ObjectKind::Line:
        return QStringLiteral("Line");
    case ObjectKind::Rect:
        break;
    }
    return QStringLiteral("Rect");
}

bool isValidRotation(int degrees) {
    return degrees == 0 || degrees == 90 || degrees == 180 || degrees == 270;
}

std::unique_ptr<ReportObject> TextObject::clone() const {
    return std::make_unique<TextObject>(*this);
}

void TextObject::paint(QPainter& painter, const PaintContext& context, const QString& value) const {
    if (value.isEmpty()) {
        return;
    }
    painter.save();
    const QRectF box = rotateInto(painter, context.toUnits(geometry), rotation);
    const int flags =
        static_cast<int>(alignment(hAlign, vAlign)) | (wordWrap ? Qt::TextWordWrap : 0);
    QFont font = context.font(painter, fontFamily, fontSize, bold, italic);
    QString shown = value;
    if (shrinkToFit) {
        // Half a point at a time, until the text fits its box or the
        // smallest size is reached; alignment stays as set.
        for (double points = fontSize; !fitsBox(font, painter, box, flags, value);) {
            if (points <= minFontSize) {
                // Even the smallest size is too big: what is left out is
                // marked, so the label does not show a name cut short as whole.
                shown = elidedToFit(font, painter, box, flags, value);
                break;
            }
            points = std::max(minFontSize, points - 0.5);
            font = context.font(painter, fontFamily, points, bold, italic);
        }
    }
    painter.setPen(Qt::black);
    paintText(painter, box, flags, shown, font);
    painter.restore();
}

std::unique_ptr<ReportObject> BarcodeObject::clone() const {
    return std::make_unique<BarcodeObject>(*this);
}

void BarcodeObject::paint(QPainter& painter, const PaintContext& context,
                          const QString& value) const {
    painter.save();
    const QRectF box = rotateInto(painter, context.toUnits(geometry), rotation);
    if (context.showExpressions) {
        drawPlaceholder(painter, context, box,
                        QLatin1String(barcode::symbologyInfo(symbology).title) + QLatin1Char('\n') +
                            value,
                        Qt::darkGray);
    } else if (QString error;
               !barcode::drawBarcode(painter, symbology, value, showText, box,
                                     context.barcodeDotsPerMm / context.unitsPerMm, &error)) {
        drawPlaceholder(painter, context, box, value + QLatin1Char('\n') + error, Qt::red);
    }
    painter.restore();
}

bool BarcodeObject::modulesTakeDots(const QString& value, double dotsPerMm, QSizeF* least) const {
    const bool fits = barcode::modulesTakeDots(
        symbology, value, showText, uprightSize(geometry.size(), rotation), dotsPerMm, least);
    if (!fits) {
        *least = uprightSize(*least, rotation);
    }
    return fits;
}

std::unique_ptr<ReportObject> LineObject::clone() const {
    return std::make_unique<LineObject>(*this);
}

void LineObject::paint(QPainter& painter, const PaintContext& context, const QString&) const {
    painter.save();
    painter.setPen(QPen(Qt::black, context.toUnits(lineWidth), Qt::SolidLine, Qt::FlatCap));
    const QRectF box = context.toUnits(geometry);
    painter.drawLine(box.topLeft(), box.bottomRight());
    painter.restore();
}

std::unique_ptr<ReportObject> RectObject::clone() const {
    return std::make_unique<RectObject>(*this);
}

void RectObject::paint(QPainter& painter, const PaintContext& context, const QString&) const {
    painter.save();
    const double pen = context.toUnits(lineWidth);
    painter.setPen(QPen(Qt::black, pen, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin));
    painter.setBrush(Qt::NoBrush);
    // The stroke stays inside the object's box.
    painter.drawRect(context.toUnits(geometry).adjusted(pen / 2, pen / 2, -pen / 2, -pen / 2));
    painter.restore();
}

} // namespace report
