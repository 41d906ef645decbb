#include "paint.h"

#include "prepare.h"
#include "reporttemplate.h"

#include <QCache>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QGlyphRun>
#include <QImage>
#include <QPaintDevice>
#include <QPaintEngine>
#include <QPainter>
#include <QPainterPath>
#include <QRawFont>
#include <QTextLayout>

#include <cmath>

namespace report {
namespace {

// Emboldening widens every stroke of a glyph by a 24th of the em, half of
// it on each side, as Qt's own (FreeType's) does, so that bold looks the
// same whoever makes it.
constexpr double kEmboldening = 1.0 / 24;

// Qt's FreeType engine emboldens a face without a bold style by itself where
// it draws glyphs from its cache: on raster devices (the screen, label
// printer pages), for glyphs under this many pixels only.
constexpr double kLargestGlyphQtEmboldens = 64;

// FreeType slants the glyphs of a face without an italic style by this
// much of their height (FT_GlyphSlot_Oblique) where Qt shows them italic.
constexpr double kSlant = 0x0366A / 65536.0;

// The weight and style of the face a raw font draws, before Qt emboldens or
// slants it (at any size: only those are read).
QFont faceOf(const QRawFont& font) {
    return QFontDatabase::font(font.familyName(), font.styleName(), 12);
}

// Whether Qt emboldens the glyphs of a face without a bold style itself as
// painter draws them.
bool qtEmboldens(const QPainter& painter, const QRawFont& font) {
    const double scale = std::sqrt(std::abs(painter.deviceTransform().determinant()));
    return painter.paintEngine()->type() == QPaintEngine::Raster &&
           font.pixelSize() * scale < kLargestGlyphQtEmboldens;
}

// The text as QPainter::drawText takes it: a line feed breaks the line,
// other breaks and tabs are spaces.
QString layoutText(QString text) {
    for (QChar& c : text) {
        if (c == u'\n') {
            c = QChar::LineSeparator;
        } else if (c == u'\r' || c == u'\t') {
            c = u' ';
        }
    }
    return text;
}

// Lays the text of layout out in box as painter.drawText(box, flags, text)
// does: broken at the box's width when wrapped, each line a leading below
// the one before on a whole unit, aligned in the box; lines below the box's
// bottom are left out. Returns the rectangle the lines take.
QRectF layOut(QTextLayout& layout, const QPainter& painter, const QRectF& box, int flags) {
    QTextOption option;
    option.setTextDirection(painter.layoutDirection());
    if (flags & Qt::TextWrapAnywhere) {
        option.setWrapMode(QTextOption::WrapAnywhere);
    }
    layout.setTextOption(option);
    const bool wrapped = flags & (Qt::TextWordWrap | Qt::TextWrapAnywhere);
    const double leading = QFontMetricsF(layout.font()).leading();
    double height = -leading;
    double width = 0;
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(wrapped ? std::max(0.0, box.width()) : 0x01000000);
        height = std::ceil(height + leading);
        line.setPosition(QPointF(0, height));
        height += line.ascent() + line.descent();
        width = std::max(width, line.naturalTextWidth());
        if (height >= box.height()) {
            break;
        }
    }
    layout.endLayout();

    // The block within the box, then each line within the block's width.
    const double top = flags & Qt::AlignBottom    ? box.height() - height
                       : flags & Qt::AlignVCenter ? (box.height() - height) / 2
                                                  : 0;
    const auto left = [&](double lineWidth) {
        return flags & Qt::AlignRight     ? box.width() - lineWidth
               : flags & Qt::AlignHCenter ? (box.width() - lineWidth) / 2
                                          : 0;
    };
    for (int i = 0; i < layout.lineCount(); ++i) {
        QTextLine line = layout.lineAt(i);
        line.setPosition(QPointF(left(line.horizontalAdvance()), top + line.y()));
    }
    return QRectF(box.x() + left(width), box.y() + top, width, height);
}

// The face a raw font draws as it is, without Qt's emboldening or slant:
// the same glyphs at the same size on painter's device.
QRawFont plainFace(const QRawFont& font, const QFont& requested, const QPainter& painter) {
    QFont plain = requested;
    plain.setFamilies({font.familyName()});
    plain.setStyleName(font.styleName());
    plain.setBold(false);
    plain.setItalic(false);
    return QRawFont::fromFont(QFont(plain, painter.device()));
}

// How the glyphs of a raw font that Qt draws bold are drawn.
struct BoldFace {
    bool ownBold = false; // the face has a bold style: drawn as Qt draws it
    QRawFont plain;       // else the face's own glyphs, without Qt's emboldening or slant,
    bool slanted = false; // slanted here when Qt shows them italic
};

// The BoldFace of drawn, worked out once for each raw font and kept: the
// font database and the font cache are too slow to ask for every glyph run
// of every label. Raw fonts are told apart by their font engine; each kept
// one holds its engine, so no other engine comes to take its place.
BoldFace boldFace(const QRawFont& drawn, const QFont& requested, const QPainter& painter) {
    thread_local QCache<QRawFont, BoldFace> faces(256);
    if (const BoldFace* known = faces.object(drawn)) {
        return *known;
    }
    BoldFace bold;
    const QFont face = faceOf(drawn);
    bold.ownBold = face.weight() >= QFont::Bold;
    if (!bold.ownBold) {
        bold.plain = plainFace(drawn, requested, painter);
        bold.slanted = drawn.style() != QFont::StyleNormal && face.style() == QFont::StyleNormal;
    }
    faces.insert(drawn, new BoldFace(bold));
    return bold;
}

// The pen that strokes the outlines of a face's glyphs as wide as
// emboldening widens them.
QPen emboldening(const QRawFont& face, const QBrush& brush) {
    return QPen(brush, face.pixelSize() * kEmboldening, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
}

// Strokes the outlines of a run's glyphs with the emboldening pen in the
// painter's pen's brush, smoothed as the glyphs are.
void strokeOutlines(QPainter& painter, const QPointF& origin, const QGlyphRun& run) {
    const QRawFont face = run.rawFont();
    const QList<quint32> glyphs = run.glyphIndexes();
    const QList<QPointF> positions = run.positions();
    QPainterPath outlines;
    for (qsizetype i = 0; i < glyphs.size(); ++i) {
        outlines.addPath(face.pathForGlyph(glyphs[i]).translated(origin + positions[i]));
    }
    painter.setRenderHint(QPainter::Antialiasing,
                          painter.testRenderHint(QPainter::TextAntialiasing));
    painter.strokePath(outlines, emboldening(face, painter.pen().brush()));
}

// What the stroked outline of a glyph looks like on a device.
struct StrokedGlyphKey {
    QRawFont face;
    quint32 glyph = 0;
    QTransform shape; // painter units to device pixels, without the move
    QRgb colour = 0;

    bool operator==(const StrokedGlyphKey&) const = default;
};

size_t qHash(const StrokedGlyphKey& key, size_t seed = 0) {
    return qHashMulti(seed, key.face, key.glyph, key.shape, key.colour);
}

// The stroked outline of a glyph as an image on the device's pixels, one
// bit a pixel: set where the stroke covers a pixel's middle. It is painted
// black on white, then shows the key's colour where set and nothing
// elsewhere: a PDF takes a black and white image for an opaque picture.
// The image's offset is its top left corner from the glyph's origin. A
// glyph without an outline (a space) has a null image.
QImage strokedGlyph(const StrokedGlyphKey& key) {
    const QPainterPath outline = key.face.pathForGlyph(key.glyph);
    if (outline.isEmpty()) {
        return {};
    }
    const QPen pen = emboldening(key.face, Qt::black);
    const double reach = pen.widthF() / 2;
    // A pixel to spare on each side for rounding.
    const QRect area =
        key.shape.mapRect(outline.boundingRect().adjusted(-reach, -reach, reach, reach))
            .toAlignedRect()
            .adjusted(-1, -1, 1, 1);
    QImage image(area.size(), QImage::Format_Mono);
    image.setColorTable({qRgb(255, 255, 255), qRgb(0, 0, 0)});
    image.fill(0);
    {
        QPainter painter(&image);
        painter.setTransform(key.shape * QTransform::fromTranslate(-area.left(), -area.top()));
        painter.strokePath(outline, pen);
    }
    image.setColorTable({qRgba(0, 0, 0, 0), key.colour});
    image.setOffset(area.topLeft());
    return image;
}

// strokedGlyph, made once and kept (up to 16 MB of images): the same image
// each time, which a PDF writes once and refers to after.
QImage keptStrokedGlyph(const StrokedGlyphKey& key) {
    thread_local QCache<StrokedGlyphKey, QImage> images(16 * 1024 * 1024);
    if (const QImage* known = images.object(key)) {
        return *known;
    }
    const QImage image = strokedGlyph(key);
    images.insert(key, new QImage(image), std::max<qsizetype>(1, image.sizeInBytes()));
    return image;
}

// Draws the stroked outlines of a run's glyphs on a PDF, in the painter's
// pen's colour. Qt's PDF engine would write the outlines anew for every
// glyph of every label, which makes a PDF large and slow to write; each
// glyph's stroke drawn as a kept image is written once. The images lie on
// the device's pixels, within half a pixel of their glyphs.
void drawStrokedGlyphs(QPainter& painter, const QPointF& origin, const QGlyphRun& run) {
    const QTransform toDevice = painter.deviceTransform();
    StrokedGlyphKey key{
        run.rawFont(), 0,
        QTransform(toDevice.m11(), toDevice.m12(), toDevice.m21(), toDevice.m22(), 0, 0),
        painter.pen().color().rgba()};
    const QList<quint32> glyphs = run.glyphIndexes();
    const QList<QPointF> positions = run.positions();
    // Unturned and unscaled. Where the painter only moves (upright text) its
    // transform stays: changing it makes the PDF write its state anew.
    if (toDevice.type() > QTransform::TxTranslate) {
        painter.resetTransform();
    }
    const QTransform toPainter = painter.deviceTransform().inverted();
    // Kept whole rather than turned into JPEG.
    painter.setRenderHint(QPainter::LosslessImageRendering);
    for (qsizetype i = 0; i < glyphs.size(); ++i) {
        key.glyph = glyphs[i];
        const QImage image = keptStrokedGlyph(key);
        const QPoint corner = toDevice.map(origin + positions[i]).toPoint() + image.offset();
        painter.drawImage(toPainter.map(QPointF(corner)), image);
    }
}

// Draws a glyph run of one line of a text in font. Bold in a face without a
// bold style is drawn here where Qt would not embolden it as the screen
// does: the face's own glyphs, still text that a PDF's readers read once,
// and around them their outlines stroked as wide as emboldening widens
// them. Glyphs and outlines are slanted together when such a face is
// italic.
void drawGlyphRun(QPainter& painter, const QPointF& origin, QGlyphRun run, const QFont& font) {
    const QRawFont drawn = run.rawFont();
    if (drawn.weight() < QFont::Bold || qtEmboldens(painter, drawn)) {
        painter.drawGlyphRun(origin, run);
        return;
    }
    const BoldFace bold = boldFace(drawn, font, painter);
    if (bold.ownBold) {
        painter.drawGlyphRun(origin, run);
        return;
    }
    run.setRawFont(bold.plain);
    painter.save();
    if (bold.slanted) {
        // About the line's baseline, as FreeType slants each glyph about its own.
        const double baseline = origin.y() + run.positions().constFirst().y();
        painter.translate(0, baseline);
        painter.shear(-kSlant, 0);
        painter.translate(0, -baseline);
    }
    painter.drawGlyphRun(origin, run);
    // Raster devices stroke the outlines smoothed; a PDF gets kept images.
    if (painter.paintEngine()->type() == QPaintEngine::Pdf) {
        drawStrokedGlyphs(painter, origin, run);
    } else {
        strokeOutlines(painter, origin, run);
    }
    painter.restore();
}

// Calls draw with the painter cut at clip where cut is set, and leaves the
// painter as it was. Only a cut saves and restores the painter: on a PDF
// that costs more than drawing a short text, and a clip makes the PDF write
// its state anew twice.
template <class Draw>
void drawCut(QPainter& painter, const QRectF& clip, bool cut, const Draw& draw) {
    if (!cut) {
        draw();
        return;
    }
    painter.save();
    painter.setClipRect(clip, Qt::IntersectClip);
    draw();
    painter.restore();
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
    QTextLayout layout(layoutText(text), font, painter.device());
    // Shaped once: the lines are drawn from the layout's glyphs.
    layout.setCacheEnabled(true);
    const QRectF lines = layOut(layout, painter, box, flags);
    drawCut(painter, box, !box.contains(lines), [&] {
        for (int i = 0; i < layout.lineCount(); ++i) {
            for (const QGlyphRun& run : layout.lineAt(i).glyphRuns()) {
                drawGlyphRun(painter, box.topLeft(), run, font);
            }
        }
    });
}

void paintLabel(QPainter& painter, const ReportTemplate& tpl, const std::vector<QString>& values,
                const PaintContext& context) {
    // Each label is a piece of paper of its own: what lies beyond its edge
    // is not drawn, neither on the next label of a sheet nor off the page.
    // A label that covers the whole device (a page of one label) is cut by
    // the device's edge and drawn without a cut of its own.
    const QRectF label =
        context.toUnits(QRectF(0, 0, tpl.labels.labelWidth, tpl.labels.labelHeight));
    const QRectF device(0, 0, painter.device()->width(), painter.device()->height());
    const bool cut =
        !painter.deviceTransform().mapRect(label).adjusted(-1, -1, 1, 1).contains(device);
    drawCut(painter, label, cut, [&] {
        for (size_t i = 0; i < tpl.objects.size(); ++i) {
            const ReportObject& object = *tpl.objects[i];
            object.paint(painter, context, i < values.size() ? values[i] : QString());
        }
    });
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
