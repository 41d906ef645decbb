#include "output.h"

#include "paint.h"
#include "prepare.h"

#include "platform/atomicfile.h"
#include "platform/exception.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QPainter>
#include <QPdfWriter>
#include <QPrinter>
#include <QPrinterInfo>
#include <QTemporaryDir>

#include <xlsxwriter.h>

namespace report {
namespace {

void setPageOf(QPagedPaintDevice& device, const ReportTemplate& tpl) {
    device.setPageLayout(QPageLayout(tpl.page.qPageSize(), tpl.page.orientation, QMarginsF(),
                                     QPageLayout::Millimeter));
}

void paintAll(QPagedPaintDevice& device, QPainter& painter, const PreparedReport& prepared,
              double unitsPerMm) {
    for (int i = 0; i < prepared.pageCount(); ++i) {
        if (i > 0) {
            device.newPage();
        }
        paintPage(painter, prepared, i, unitsPerMm);
    }
}

} // namespace

void setUpPrinter(QPrinter& printer, const PreparedReport& prepared, int copies) {
    if (copies < 1) {
        throw plat::Exception(QStringLiteral("打印份数[%1]不正确: 至少为1").arg(copies));
    }
    setPageOf(printer, prepared.reportTemplate());
    printer.setFullPage(true);
    printer.setCopyCount(copies);
}

void selectPrinter(QPrinter& printer, const QString& name) {
    if (QPrinterInfo::printerInfo(name).isNull()) {
        throw plat::Exception(QStringLiteral("打印机[%1]不存在或没有安装").arg(name));
    }
    printer.setPrinterName(name);
}

void printPages(QPrinter& printer, const PreparedReport& prepared) {
    if (prepared.pageCount() == 0) {
        return;
    }
    QPainter painter;
    if (!painter.begin(&printer)) {
        throw plat::Exception(
            QStringLiteral("无法在打印机[%1]上开始打印").arg(printer.printerName()));
    }
    paintAll(printer, painter, prepared, printer.resolution() / 25.4);
    if (!painter.end()) {
        throw plat::Exception(QStringLiteral("打印机[%1]打印失败").arg(printer.printerName()));
    }
}

void writePdf(const PreparedReport& prepared, QIODevice& device, int dpi) {
    QPdfWriter writer(&device);
    writer.setResolution(dpi);
    writer.setCreator(QStringLiteral("Quenby"));
    setPageOf(writer, prepared.reportTemplate());
    QPainter painter;
    if (!painter.begin(&writer)) {
        throw plat::Exception(QStringLiteral("无法生成PDF"));
    }
    paintAll(writer, painter, prepared, dpi / 25.4);
    painter.end();
}

void exportPdf(const PreparedReport& prepared, const QString& path) {
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    writePdf(prepared, buffer);
    QString error;
    if (!plat::writeFileAtomically(path, buffer.data(), &error)) {
        throw plat::Exception(QStringLiteral("无法写入PDF文件[%1]: %2").arg(path, error));
    }
}

void exportXlsx(const PreparedReport& prepared, const QString& path) {
    const ReportTemplate& tpl = prepared.reportTemplate();
    std::vector<size_t> columns;
    for (size_t i = 0; i < tpl.objects.size(); ++i) {
        if (tpl.objects[i]->hasValue()) {
            columns.push_back(i);
        }
    }

    // libxlsxwriter writes only to a named file: build the workbook in a
    // private folder, then put it in place in one step.
    QTemporaryDir work;
    if (!work.isValid()) {
        throw plat::Exception(
            QStringLiteral("无法写入Excel文件[%1]: %2").arg(path, work.errorString()));
    }
    const QByteArray scratch = QFile::encodeName(work.filePath(QStringLiteral("export.xlsx")));
    lxw_workbook* workbook = workbook_new(scratch.constData());
    if (!workbook) {
        throw plat::Exception(QStringLiteral("无法写入Excel文件[%1]").arg(path));
    }
    lxw_worksheet* sheet = workbook_add_worksheet(workbook, nullptr);
    const auto put = [&](lxw_row_t row, lxw_col_t col, const QString& text) {
        worksheet_write_string(sheet, row, col, text.toUtf8().constData(), nullptr);
    };
    for (size_t c = 0; c < columns.size(); ++c) {
        put(0, static_cast<lxw_col_t>(c), tpl.objects[columns[c]]->name);
    }
    lxw_row_t row = 1;
    for (int p = 0; p < prepared.pageCount(); ++p) {
        for (const PreparedLabel& label : prepared.page(p)) {
            for (size_t c = 0; c < columns.size(); ++c) {
                put(row, static_cast<lxw_col_t>(c), label.values[columns[c]]);
            }
            ++row;
        }
    }
    const lxw_error rc = workbook_close(workbook);
    if (rc != LXW_NO_ERROR) {
        throw plat::Exception(QStringLiteral("无法写入Excel文件[%1]: %2")
                                  .arg(path, QString::fromLatin1(lxw_strerror(rc))));
    }
    QFile built(QFile::decodeName(scratch));
    if (!built.open(QIODevice::ReadOnly)) {
        throw plat::Exception(
            QStringLiteral("无法写入Excel文件[%1]: %2").arg(path, built.errorString()));
    }
    QString error;
    if (!plat::writeFileAtomically(path, built.readAll(), &error)) {
        throw plat::Exception(QStringLiteral("无法写入Excel文件[%1]: %2").arg(path, error));
    }
}

} // namespace report
