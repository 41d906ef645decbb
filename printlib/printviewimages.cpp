/*
 * Draws the print view's 16×16 icons on demand. printViewImage paints one picture, chosen by
 * index, into a transparent pixmap and wraps it in a QIcon. The helpers page, textLines and
 * documentTile all draw on that one QPainter. They supply the shared pieces: a white outlined
 * sheet, rows of grey lines two units apart, and a coloured tile with a white letter. Indexes 0 to
 * 4 give a printer, a page under a magnifying glass, a page of text, a green X tile and a blue W
 * tile; any other index gives a red square with a white cross.
 */
#include "printview.h"

#include <QIcon>
#include <QPainter>
#include <QPixmap>

namespace {

// Fills r with white inside a grey outline; callers pass rectangles on half-unit coordinates, so
// under antialiasing a one-unit pen lies on a single row or column of pixels.
void page(QPainter& p, const QRectF& r) {
    p.setPen(QColor(90, 90, 90));
    p.setBrush(Qt::white);
    p.drawRect(r);
}

// Draws count horizontal lines from left to right, each 2 units below the last; for example, top
// 3.5 and count 4 give lines at 3.5, 5.5, 7.5 and 9.5.
void textLines(QPainter& p, double left, double right, double top, int count) {
    p.setPen(QColor(60, 60, 60));
    for (int i = 0; i < count; ++i) {
        p.drawLine(QPointF(left, top + i * 2), QPointF(right, top + i * 2));
    }
}

// A document icon with a coloured letter tile, as office programs draw theirs.
void documentTile(QPainter& p, const QColor& color, QChar letter) {
    // The page spans x 5.5 to 14.5 and the tile x 1 to 9, so the tile covers the page's left edge
    // and the text lines start at x 9, where the tile ends.
    page(p, QRectF(5.5, 1.5, 9, 13));
    textLines(p, 9, 13, 4.5, 5);
    p.setPen(Qt::NoPen);
    p.setBrush(color);
    p.drawRect(QRectF(1, 4, 8, 8));
    // A 7-pixel bold letter fits centred inside the 8×8 tile drawn just above.
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(7);
    font.setBold(true);
    p.setFont(font);
    p.setPen(Qt::white);
    p.drawText(QRectF(1, 4, 8, 8), Qt::AlignCenter, QString(letter));
}

} // namespace

QIcon printViewImage(int index) {
    QPixmap pixmap(16, 16);
    // A new QPixmap's contents are undefined, so without this fill the areas the pictures leave
    // blank would show stray pixels.
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    switch (index) {
    case 0: // printer
        page(p, QRectF(4.5, 1.5, 7, 5));
        p.setPen(QColor(70, 70, 70));
        p.setBrush(QColor(180, 180, 180));
        p.drawRect(QRectF(1.5, 6.5, 13, 6));
        page(p, QRectF(4.5, 10.5, 7, 4));
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(40, 160, 40));
        p.drawEllipse(QPointF(12.5, 8.5), 0.8, 0.8);
        break;
    case 1: // page under a magnifying glass
        page(p, QRectF(1.5, 0.5, 10, 13));
        textLines(p, 3.5, 9.5, 3.5, 4);
        p.setPen(QPen(QColor(40, 40, 40), 1.5));
        p.setBrush(QColor(200, 230, 255, 200));
        p.drawEllipse(QPointF(10, 9.5), 3, 3);
        p.drawLine(QPointF(12.2, 11.7), QPointF(15, 14.5));
        break;
    case 2: // page of text lines
        page(p, QRectF(2.5, 0.5, 11, 15));
        textLines(p, 4.5, 11.5, 3.5, 6);
        break;
    case 3:
        documentTile(p, QColor(30, 130, 60), QLatin1Char('X'));
        break;
    case 4:
        documentTile(p, QColor(40, 90, 180), QLatin1Char('W'));
        break;
    // Catches every index outside 0..4, negative ones included.
    default: // red square with a white cross
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(200, 30, 30));
        p.drawRoundedRect(QRectF(1, 1, 14, 14), 2, 2);
        p.setPen(QPen(Qt::white, 2, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(5, 5), QPointF(11, 11));
        p.drawLine(QPointF(11, 5), QPointF(5, 11));
        break;
    }
    // Painting is ended before the pixmap is handed to QIcon, so the icon receives the finished
    // picture.
    p.end();
    return QIcon(pixmap);
}
