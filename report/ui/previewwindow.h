#pragma once

#include <QDialog>

class QLabel;
class QScrollArea;

namespace report {

class PreparedReport;
class Report;

// Draws one prepared page at a zoom, through the same paint path as printing.
class PageView : public QWidget {
    Q_OBJECT
public:
    explicit PageView(QWidget* parent = nullptr);

    void show(const PreparedReport* prepared, int page, double zoom);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    double unitsPerMm() const;

    const PreparedReport* m_prepared = nullptr;
    int m_page = 0;
    double m_zoom = 1;
};

// The modal preview of a report's prepared pages: page navigation, zoom,
// printing and export to PDF.
class PreviewWindow : public QDialog {
    Q_OBJECT
    Q_PROPERTY(int pageCount READ pageCount)
    Q_PROPERTY(int currentPage READ currentPage)
public:
    PreviewWindow(Report& report, QWidget* parent = nullptr);

    int pageCount() const;
    int currentPage() const { return m_page; }
    double zoom() const { return m_zoom; }

    void goToPage(int page);
    void setZoom(double zoom);
    void fitPage();

private:
    void refresh();
    // Runs a button's work; a failure is shown and the window stays open.
    void guarded(const std::function<void()>& work);
    void print();
    void exportToPdf();

    Report& m_report;
    PageView* m_view;
    QScrollArea* m_scroll;
    QLabel* m_pageLabel;
    int m_page = 0;
    double m_zoom = 1;
};

} // namespace report
