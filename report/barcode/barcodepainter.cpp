#include "barcodepainter.h"

#include "symbology.h"

#include <QFontMetricsF>
#include <QPaintDevice>
#include <QPainter>
#include <QTransform>

#include <zint.h>

#include <algorithm>
#include <cmath>
#include <memory>

namespace report::barcode {
namespace {

struct SymbolDeleter {
    void operator()(zint_symbol* symbol) const { ZBarcode_Delete(symbol); }
};
using SymbolPtr = std::unique_ptr<zint_symbol, SymbolDeleter>;

// The reason libzint refused data, in the operator's words, with libzint's
// own text kept as the detail.
QString zintError(const zint_symbol& symbol, int rc) {
    QString reason;
    switch (rc) {
    case ZINT_ERROR_TOO_LONG:
        reason = QStringLiteral("内容长度不符合该码制的要求");
        break;
    case ZINT_ERROR_INVALID_DATA:
        reason = QStringLiteral("含有该码制不能编码的字符");
        break;
    case ZINT_ERROR_INVALID_CHECK:
        reason = QStringLiteral("校验位不正确");
        break;
    case ZINT_ERROR_MEMORY:
        reason = QStringLiteral("内存不足");
        break;
    default:
        reason = QStringLiteral("无法编码");
        break;
    }
    return QStringLiteral("%1(%2)").arg(reason, QString::fromLatin1(symbol.errtxt));
}

// Encodes data; with vector true the symbol also gets its vector drawing.
SymbolPtr encode(Symbology symbology, const QString& data, bool showText, bool vector,
                 QString* error) {
    const SymbologyInfo& info = symbologyInfo(symbology);
    if (data.isEmpty()) {
        *error = QStringLiteral("条码内容为空");
        return nullptr;
    }
    if (QString reason = info.check(data); !reason.isEmpty()) {
        *error = reason;
        return nullptr;
    }
    SymbolPtr symbol(ZBarcode_Create());
    if (!symbol) {
        *error = QStringLiteral("内存不足");
        return nullptr;
    }
    symbol->symbology = info.zintSymbology(data);
    symbol->input_mode = UNICODE_MODE;
    symbol->show_hrt = showText ? 1 : 0;
    symbol->output_options |= BARCODE_QUIET_ZONES;
    const QByteArray utf8 = data.toUtf8();
    const auto* bytes = reinterpret_cast<const unsigned char*>(utf8.constData());
    const int rc = vector ? ZBarcode_Encode_and_Buffer_Vector(symbol.get(), bytes,
                                                              static_cast<int>(utf8.size()), 0)
                          : ZBarcode_Encode(symbol.get(), bytes, static_cast<int>(utf8.size()));
    if (rc >= ZINT_ERROR) {
        *error = zintError(*symbol, rc);
        return nullptr;
    }
    return symbol;
}

// libzint draws a module 2 * scale vector units wide.
double moduleUnits(const zint_symbol& symbol) {
    return 2 * symbol.scale;
}

// The scale (target units per vector unit) at which the symbol fills a
// target of size: its width, and for 2-D symbols, whose modules stay
// square, its height too.
double fillScale(const zint_vector& vector, bool twoDimensional, const QSizeF& size) {
    const double s = size.width() / vector.width;
    return twoDimensional ? std::min(s, size.height() / vector.height) : s;
}

// The whole dots that a module takes at scale s, dotsPerUnit dots to a target
// unit: 0 when one dot is wider than the module.
double wholeDots(const zint_symbol& symbol, double s, double dotsPerUnit) {
    return std::floor(moduleUnits(symbol) * s * dotsPerUnit + 1e-9);
}

} // namespace

QString boxError(const QSizeF& size) {
    return size.isEmpty() ? QStringLiteral("条码区域没有宽度或高度") : QString();
}

QString encodingError(Symbology symbology, const QString& data) {
    QString error;
    encode(symbology, data, false, false, &error);
    return error;
}

bool drawBarcode(QPainter& painter, Symbology symbology, const QString& data, bool showText,
                 const QRectF& target, double dotsPerUnit, QString* error) {
    if (QString reason = boxError(target.size()); !reason.isEmpty()) {
        *error = reason;
        return false;
    }
    const SymbolPtr symbol = encode(symbology, data, showText, true, error);
    if (!symbol) {
        return false;
    }
    const zint_vector* vector = symbol->vector;
    if (vector->width <= 0 || vector->height <= 0) {
        return true;
    }

    // Horizontal scale s: a module takes a whole number of dots, as many as
    // fit in the target, so that every bar and space prints at its true
    // width; the symbol is then centred on the target. The device's own dots
    // per painter unit come from the painter's transform (zoom, rotation)
    // onto its device, and there the symbol's corner lies on a dot too.
    const QTransform device = painter.deviceTransform();
    const bool deviceDots = dotsPerUnit <= 0;
    if (deviceDots) {
        dotsPerUnit = std::hypot(device.m11(), device.m12());
    }
    const bool twoDimensional = symbologyInfo(symbology).twoDimensional;
    double s = fillScale(*vector, twoDimensional, target.size());
    // Dots too coarse for one per module show the symbol unsnapped (a PDF;
    // a printer's raster refuses such a symbol before the job).
    if (const double dots = wholeDots(*symbol, s, dotsPerUnit); dots >= 1) {
        s = dots / (moduleUnits(*symbol) * dotsPerUnit);
    }
    QPointF offset = target.topLeft() + QPointF((target.width() - vector->width * s) / 2, 0);
    if (twoDimensional) {
        offset.ry() += (target.height() - vector->height * s) / 2;
    }
    if (deviceDots && device.isInvertible()) {
        const QPointF corner = device.map(offset);
        offset = device.inverted().map(QPointF(std::round(corner.x()), std::round(corner.y())));
    }

    // Vertical scale: 2-D symbols scale evenly; the bars of linear symbols
    // stretch (k) down to where their shortest bar ends, and whatever lies
    // below (text, guard bar ends) keeps the horizontal scale s.
    double barBottom = vector->height;
    double k = s;
    if (!twoDimensional) {
        for (const zint_vector_rect* r = vector->rectangles; r; r = r->next) {
            barBottom = std::min<double>(barBottom, r->y + r->height);
        }
        const double below = (vector->height - barBottom) * s;
        k = std::max((target.height() - below) / barBottom, s * 0.05);
    }
    const auto mapY = [&](double y) {
        return y <= barBottom ? y * k : barBottom * k + (y - barBottom) * s;
    };

    painter.save();
    // Modules in another resolution's dots fall between the device's pixels:
    // smoothed, each bar and space shows its true width.
    if (!deviceDots) {
        painter.setRenderHint(QPainter::Antialiasing);
    }
    painter.setPen(Qt::NoPen);
    painter.setBrush(Qt::black);
    for (const zint_vector_rect* r = vector->rectangles; r; r = r->next) {
        const double top = mapY(r->y);
        painter.drawRect(QRectF(offset.x() + r->x * s, offset.y() + top, r->width * s,
                                mapY(r->y + r->height) - top));
    }
    if (vector->strings) {
        painter.setPen(Qt::black);
        const double dpi = painter.device()->logicalDpiY();
        for (const zint_vector_string* t = vector->strings; t; t = t->next) {
            QFont font(QStringLiteral("WenQuanYi Micro Hei"));
            font.setHintingPreference(QFont::PreferNoHinting);
            font.setPointSizeF(std::max(0.1, t->fsize * s * 72.0 / dpi));
            painter.setFont(font);
            const QString text =
                QString::fromUtf8(reinterpret_cast<const char*>(t->text), t->length);
            const double width = QFontMetricsF(font, painter.device()).horizontalAdvance(text);
            double x = offset.x() + t->x * s;
            if (t->halign == 0) {
                x -= width / 2;
            } else if (t->halign == 2) {
                x -= width;
            }
            painter.drawText(QPointF(x, offset.y() + mapY(t->y)), text);
        }
    }
    painter.restore();
    return true;
}

bool modulesTakeDots(Symbology symbology, const QString& data, bool showText, const QSizeF& size,
                     double dotsPerMm, QSizeF* least) {
    QString error;
    const SymbolPtr symbol = encode(symbology, data, showText, true, &error);
    if (!symbol) {
        return true;
    }
    const zint_vector& vector = *symbol->vector;
    const bool twoDimensional = symbologyInfo(symbology).twoDimensional;
    if (wholeDots(*symbol, fillScale(vector, twoDimensional, size), dotsPerMm) >= 1) {
        return true;
    }
    // At one dot per module a vector unit is this many mm; linear symbols
    // stretch to any height.
    const double mmPerUnit = 1 / (moduleUnits(*symbol) * dotsPerMm);
    *least = size.expandedTo(QSizeF(vector.width, twoDimensional ? vector.height : 0) * mmPerUnit);
    return false;
}

} // namespace report::barcode
