#pragma once

#include <QRectF>
#include <QString>

#include <memory>

class QPainter;

namespace report {

struct PaintContext;

enum class ObjectKind { Text, Barcode, Line, Rect };
enum class HAlign { Left, Center, Right };
enum class VAlign { Top, Center, Bottom };

// The start of the names given to new objects of a kind ("Text1", "Barcode2").
QString objectNamePrefix(ObjectKind kind);

// Rotation in degrees, counter-clockwise, in steps of 90.
bool isValidRotation(int degrees);

// One object of the label. Positions and sizes are in millimetres, relative
// to the top left corner of the label. Every output draws an object through
// paint(), so the designer, the preview, the printer and the PDF agree.
class ReportObject {
public:
    virtual ~ReportObject() = default;

    virtual ObjectKind kind() const = 0;
    virtual std::unique_ptr<ReportObject> clone() const = 0;
    // Whether the object carries a text that expressions fill per label
    // (text and barcode objects); lines and rectangles do not.
    virtual bool hasValue() const { return false; }
    virtual QString expression() const { return {}; }
    virtual void setExpression(const QString&) {}
    // Draws the object into the label whose top left corner lies at origin
    // (in the painter's units); value is its expression filled for one label.
    virtual void paint(QPainter& painter, const PaintContext& context,
                       const QString& value) const = 0;

    QString name;
    QRectF geometry; // mm
};

class TextObject : public ReportObject {
public:
    ObjectKind kind() const override { return ObjectKind::Text; }
    std::unique_ptr<ReportObject> clone() const override;
    bool hasValue() const override { return true; }
    QString expression() const override { return text; }
    void setExpression(const QString& expression) override { text = expression; }
    void paint(QPainter& painter, const PaintContext& context, const QString& value) const override;

    QString text;
    QString fontFamily = QStringLiteral("WenQuanYi Micro Hei");
    double fontSize = 9; // points
    bool bold = false;
    bool italic = false;
    HAlign hAlign = HAlign::Left;
    VAlign vAlign = VAlign::Top;
    bool wordWrap = false;
    bool shrinkToFit = false;
    double minFontSize = 5; // points; shrink-to-fit stops here
    int rotation = 0;
    // Display format of the numbers the expressions bring in, e.g. "0.00",
    // "#,##0.00" or "¥0.00"; empty shows them as they are.
    QString format;
};

enum class Symbology { Ean13, Ean8, UpcA, Code128, Code39, QrCode };

class BarcodeObject : public ReportObject {
public:
    ObjectKind kind() const override { return ObjectKind::Barcode; }
    std::unique_ptr<ReportObject> clone() const override;
    bool hasValue() const override { return true; }
    QString expression() const override { return data; }
    void setExpression(const QString& expression) override { data = expression; }
    void paint(QPainter& painter, const PaintContext& context, const QString& value) const override;
    // Whether value drawn in this object on a device of dotsPerMm gets
    // modules of at least one dot; when not, *least is the least size (mm)
    // of the object's box that gives them one.
    bool modulesTakeDots(const QString& value, double dotsPerMm, QSizeF* least) const;

    Symbology symbology = Symbology::Code128;
    QString data;
    bool showText = true;
    int rotation = 0;
};

// A straight line from the top left to the bottom right corner of its
// geometry; a height of 0 makes it horizontal, a width of 0 vertical.
class LineObject : public ReportObject {
public:
    ObjectKind kind() const override { return ObjectKind::Line; }
    std::unique_ptr<ReportObject> clone() const override;
    void paint(QPainter& painter, const PaintContext& context, const QString& value) const override;

    double lineWidth = 0.3; // mm
};

class RectObject : public ReportObject {
public:
    ObjectKind kind() const override { return ObjectKind::Rect; }
    std::unique_ptr<ReportObject> clone() const override;
    void paint(QPainter& painter, const PaintContext& context, const QString& value) const override;

    double lineWidth = 0.3; // mm
};

} // namespace report
