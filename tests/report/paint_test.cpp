#include "report/paint.h"
#include "report/reportobjects.h"

#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

using namespace report;

namespace {

constexpr double kDpi = 300;
constexpr double kPerMm = kDpi / 25.4;

QImage blankLabel() {
    QImage image(qRound(60 * kPerMm), qRound(40 * kPerMm), QImage::Format_RGB32);
    image.setDotsPerMeterX(qRound(kDpi / 0.0254));
    image.setDotsPerMeterY(qRound(kDpi / 0.0254));
    image.fill(Qt::white);
    return image;
}

QImage draw(const ReportObject& object, const QString& value) {
    QImage image = blankLabel();
    QPainter painter(&image);
    PaintContext context;
    context.unitsPerMm = kPerMm;
    object.paint(painter, context, value);
    painter.end();
    return image;
}

// The smallest rectangle, in mm, around every pixel that is not white.
QRectF ink(const QImage& image) {
    int left = image.width(), top = image.height(), right = -1, bottom = -1;
    for (int y = 0; y < image.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            if (qGray(line[x]) < 200) {
                left = std::min(left, x);
                right = std::max(right, x);
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
        }
    }
    if (right < 0) {
        return {};
    }
    return QRectF(left / kPerMm, top / kPerMm, (right - left + 1) / kPerMm,
                  (bottom - top + 1) / kPerMm);
}

bool inside(const QRectF& inner, const QRectF& outer) {
    return outer.adjusted(-0.1, -0.1, 0.1, 0.1).contains(inner);
}

} // namespace

TEST(PaintText, ShrinkToFitShowsALongNameWholeAndKeepsItsAlignment) {
    TextObject text;
    text.geometry = QRectF(10, 10, 30, 6);
    text.fontSize = 14;
    text.minFontSize = 4;
    const QString name = QStringLiteral("特级秘制香辣小龙虾盖浇饭套餐");
    for (HAlign align : {HAlign::Left, HAlign::Right}) {
        text.hAlign = align;
        // Too long: the text is cut at the box's far edge.
        text.shrinkToFit = false;
        const QRectF cut = ink(draw(text, name));
        EXPECT_NEAR(cut.left(), text.geometry.left(), 0.3);
        EXPECT_NEAR(cut.right(), text.geometry.right(), 0.3);

        // Shrunk: whole, with room left on the far side only.
        text.shrinkToFit = true;
        const QRectF shrunk = ink(draw(text, name));
        EXPECT_TRUE(inside(shrunk, text.geometry));
        if (align == HAlign::Left) {
            EXPECT_NEAR(shrunk.left(), text.geometry.left(), 0.3);
            EXPECT_LT(shrunk.right(), text.geometry.right() - 0.3);
        } else {
            EXPECT_NEAR(shrunk.right(), text.geometry.right(), 0.3);
            EXPECT_GT(shrunk.left(), text.geometry.left() + 0.3);
        }
    }
    // A text that fits keeps its size.
    const QRectF shortText = ink(draw(text, QStringLiteral("饭")));
    text.shrinkToFit = false;
    EXPECT_EQ(ink(draw(text, QStringLiteral("饭"))), shortText);
}

TEST(PaintText, RotationTurnsTheTextWithinItsBox) {
    TextObject text;
    text.geometry = QRectF(20, 2, 8, 36); // tall and narrow: room for upright text only when turned
    text.fontSize = 12;
    text.hAlign = HAlign::Center;
    text.vAlign = VAlign::Center;
    for (int rotation : {90, 270}) {
        text.rotation = rotation;
        const QRectF drawn = ink(draw(text, QStringLiteral("宫保鸡丁12.50")));
        EXPECT_TRUE(inside(drawn, text.geometry)) << rotation;
        EXPECT_GT(drawn.height(), drawn.width() * 2) << rotation;
    }
}

TEST(PaintShapes, LinesAndRectanglesStayInTheirGeometry) {
    RectObject rect;
    rect.geometry = QRectF(5, 5, 30, 20);
    rect.lineWidth = 1;
    const QRectF box = ink(draw(rect, {}));
    EXPECT_NEAR(box.left(), 5, 0.05);
    EXPECT_NEAR(box.right(), 35, 0.05);
    EXPECT_NEAR(box.bottom(), 25, 0.05);

    LineObject line;
    line.geometry = QRectF(5, 10, 40, 0);
    line.lineWidth = 0.5;
    const QRectF stroke = ink(draw(line, {}));
    EXPECT_NEAR(stroke.width(), 40, 0.05);
    EXPECT_NEAR(stroke.height(), 0.5, 0.05);
}
