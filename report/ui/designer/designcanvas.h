#pragma once

#include <QList>
#include <QRectF>
#include <QScrollArea>
#include <QWidget>

namespace report {

class DesignDocument;
class ReportDataSet;
class ReportObject;

// The mime type of a field reference dragged from the data panel.
inline constexpr char kFieldMime[] = "application/x-quenby-field";

enum class DesignTool { Select, Text, Barcode, Line, Rect };

// The page at true scale with the label grid; the first label is drawn with
// its sample values through the printing paint path and is edited here with
// the mouse and the keyboard.
class DesignCanvas : public QWidget {
    Q_OBJECT
    Q_PROPERTY(double pixelsPerMm READ pixelsPerMm)
    Q_PROPERTY(QPointF labelOrigin READ labelOrigin)
public:
    DesignCanvas(DesignDocument& doc, const QList<ReportDataSet*>& dataSets,
                 QWidget* parent = nullptr);

    double zoom() const { return m_zoom; }
    void setZoom(double zoom);
    double pixelsPerMm() const;
    // Where the label's 0 mm point lies in the canvas, in pixels.
    QPointF labelOrigin() const;
    QPointF toMm(const QPointF& pixels) const;

    void setTool(DesignTool tool);
    DesignTool tool() const { return m_tool; }
    void setShowGrid(bool on);
    void setSnap(bool on);
    bool snap() const { return m_snap; }
    void setShowExpressions(bool on);
    bool showExpressions() const { return m_showExpressions; }

    QSize sizeHint() const override;

signals:
    void toolFinished();
    void zoomChanged();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    enum class Drag { None, Move, Resize, Create };

    double snapped(double mm) const;
    QPointF snapped(const QPointF& mm) const;
    ReportObject* objectAt(const QPointF& mm) const;
    // The handle (0..7, corners and edge middles clockwise from top left) of
    // the selected object under the point, or -1.
    int handleAt(const QPointF& pixels) const;
    QRectF handleRect(const QRectF& objectPixels, int handle) const;
    QRectF toPixels(const QRectF& mm) const;
    void createObject(const QRectF& mm);

    DesignDocument& m_doc;
    const QList<ReportDataSet*>& m_dataSets;
    double m_zoom = 4;
    DesignTool m_tool = DesignTool::Select;
    bool m_showGrid = true;
    bool m_snap = true;
    bool m_showExpressions = false;

    Drag m_drag = Drag::None;
    QPointF m_pressMm;
    QPointF m_currentMm;
    int m_handle = -1;
    // Each drag gets its own merge id: all its steps undo as one.
    int m_mergeId = -1;
    QList<QRectF> m_startGeometry;
};

// A ruler in millimetres beside the canvas, following its zoom and scrolling.
class Ruler : public QWidget {
    Q_OBJECT
public:
    Ruler(Qt::Orientation orientation, QWidget* parent = nullptr);
    // originPixels: where 0 mm lies along the ruler.
    void setScale(double pixelsPerMm, double originPixels);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Qt::Orientation m_orientation;
    double m_pixelsPerMm = 1;
    double m_origin = 0;
};

// The scrolling frame of the canvas with its two rulers.
class CanvasView : public QScrollArea {
    Q_OBJECT
public:
    explicit CanvasView(DesignCanvas* canvas, QWidget* parent = nullptr);
    void updateRulers();

protected:
    void resizeEvent(QResizeEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;

private:
    DesignCanvas* m_canvas;
    Ruler* m_top;
    Ruler* m_left;
};

} // namespace report
