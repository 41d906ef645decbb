#include "output.h"

#include "paint.h"
#include "pdfjoin.h"
#include "prepare.h"
#include "rasterout.h"
#include "rasterqueue.h"

#include "platform/atomicfile.h"
#include "platform/exception.h"
#include "platform/filesizelimit.h"
#include "platform/printserver.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QPainter>
#include <QPdfWriter>
#include <QTemporaryDir>

#include <xlsxwriter.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <optional>

namespace report {
namespace {

// The pages one PDF writer makes before its part is joined to the others:
// a document of any length then holds no more than this many pages' worth.
constexpr int kPdfPartPages = 500;

void setPageOf(QPagedPaintDevice& device, const ReportTemplate& tpl) {
    device.setPageLayout(QPageLayout(tpl.page.qPageSize(), tpl.page.orientation, QMarginsF(),
                                     QPageLayout::Millimeter));
}

// Writes pages [first, last) as one PDF document to device.
bool writePdfPages(const PreparedReport& prepared, QIODevice& device, int dpi, int first, int last,
                   const PageDone& pageDone) {
    QPdfWriter writer(&device);
    writer.setResolution(dpi);
    writer.setCreator(QStringLiteral("Quenby"));
    setPageOf(writer, prepared.reportTemplate());
    QPainter painter;
    if (!painter.begin(&writer)) {
        throw plat::Exception(QStringLiteral("无法生成PDF"));
    }
    for (int i = first; i < last; ++i) {
        if (i > first) {
            writer.newPage();
        }
        paintPage(painter, prepared, i, dpi / 25.4);
        if (!pageDone(i + 1)) {
            painter.end();
            return false;
        }
    }
    painter.end();
    return true;
}

} // namespace

QSizeF mediaOf(const ReportTemplate& tpl) {
    if (tpl.page.paper == QLatin1String("Custom")) {
        return tpl.page.pageSize();
    }
    return QSizeF(tpl.page.paperWidth, tpl.page.paperHeight);
}

bool printPages(const PreparedReport& prepared, const QString& printer, const QString& title,
                int copies, const PageDone& pageDone) {
    if (copies < 1) {
        throw plat::Exception(QStringLiteral("打印份数[%1]不正确: 至少为1").arg(copies));
    }
    if (prepared.pageCount() == 0) {
        return true;
    }
    const ReportTemplate& tpl = prepared.reportTemplate();
    plat::PrintServer server;
    const QueueMedia media = queueMedia(server, printer, mediaOf(tpl));
    const std::optional<RasterJob> raster = rasterJob(server, printer, media, copies);
    if (raster) {
        checkBarcodeDots(prepared, static_cast<int>(raster->header.HWResolution[0]), printer);
    }
    const JobTicket ticket{printer, title, copies, media.name};
    const PageTurn turn =
        media.sizeMm == tpl.page.pageSize() ? PageTurn::None : PageTurn::QuarterLeft;
    return submitJob(
        ticket, raster ? rasterDocument(prepared, *raster, turn) : pdfDocument(prepared), pageDone);
}

JobDocument pdfDocument(const PreparedReport& prepared) {
    return JobDocument{QStringLiteral("application/pdf"),
                       [&prepared](QIODevice& job, const PageDone& pageDone) {
                           return writePdf(prepared, job, kPdfDpi, pageDone);
                       }};
}

JobDocument rasterDocument(const PreparedReport& prepared, const RasterJob& job, PageTurn turn) {
    return JobDocument{QStringLiteral("application/vnd.cups-raster"),
                       [&prepared, job, turn](QIODevice& device, const PageDone& pageDone) {
                           return writeCupsRaster(
                               prepared, job,
                               [&device](const char* data, qsizetype size) {
                                   return device.write(data, size) == size;
                               },
                               pageDone, turn);
                       }};
}

bool writePdf(const PreparedReport& prepared, QIODevice& device, int dpi,
              const PageDone& pageDone) {
    const int pages = prepared.pageCount();
    if (pages <= kPdfPartPages) {
        return writePdfPages(prepared, device, dpi, 0, pages, pageDone);
    }
    PdfJoiner joiner(device);
    QByteArray part;
    for (int first = 0; first < pages; first += kPdfPartPages) {
        QBuffer buffer(&part);
        buffer.open(QIODevice::WriteOnly | QIODevice::Truncate);
        if (!writePdfPages(prepared, buffer, dpi, first, std::min(first + kPdfPartPages, pages),
                           pageDone)) {
            return false;
        }
        joiner.append(part);
        if (joiner.refused()) {
            return false;
        }
    }
    joiner.finish();
    return !joiner.refused();
}

void writePdf(const PreparedReport& prepared, QIODevice& device, int dpi) {
    writePdf(prepared, device, dpi, [](int) { return true; });
}

void exportPdf(const PreparedReport& prepared, const QString& path) {
    QString error;
    const auto write = [&prepared](QIODevice& file) {
        writePdf(prepared, file);
        return true;
    };
    if (!plat::writeFileAtomically(path, write, &error)) {
        throw plat::Exception(QStringLiteral("无法写入PDF文件[%1]: %2").arg(path, error));
    }
}

namespace {

// The longest text a cell takes, in characters; longer ones the sheet refuses.
constexpr int kCellTextMax = 32767;

struct WorkbookFree {
    void operator()(lxw_workbook* workbook) const { lxw_workbook_free(workbook); }
};

// Why the sheet did not take a cell, naming the limit it runs into.
QString cellRefused(lxw_error rc, lxw_row_t row, const QString& object, const QString& text) {
    if (rc == LXW_ERROR_MAX_STRING_LENGTH_EXCEEDED) {
        const QString where =
            row == 0 ? QStringLiteral("标题行") : QStringLiteral("第%1个标签").arg(row);
        return QStringLiteral("%1的[%2]有%3个字符, 超过了单元格最多%4个字符的限制")
            .arg(where, object, QString::number(text.toUcs4().size()),
                 QString::number(kCellTextMax));
    }
    return QString::fromLatin1(lxw_strerror(rc));
}

} // namespace

void exportXlsx(const PreparedReport& prepared, const QString& path) {
    // One row for the names above the labels' rows: a report that the sheet
    // cannot hold whole is not exported at all.
    if (prepared.labelCount() > LXW_ROW_MAX - 1) {
        throw plat::Exception(
            QStringLiteral("无法写入Excel文件[%1]: 共%2个标签, 超过了工作表最多%3行的限制"
                           "(一行标题, 最多%4个标签)")
                .arg(path, QString::number(prepared.labelCount()), QString::number(LXW_ROW_MAX),
                     QString::number(LXW_ROW_MAX - 1)));
    }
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
    // Row by row into files of the private folder, so that the rows of a long
    // report are not all held at once; texts are then written in their cells
    // rather than in one shared table.
    QByteArray workPath = QFile::encodeName(work.path());
    lxw_workbook_options options{};
    options.constant_memory = LXW_TRUE;
    options.tmpdir = workPath.data();
    // Past a file size limit the library's writes fail: in its scratch files
    // without a word (the sheet's rows cut short, the workbook reported
    // whole), in the workbook itself as a zip error of its own. The guard
    // keeps the process alive and sees them, so the system's reason is named.
    const plat::FileSizeLimitGuard sizeLimit;
    std::unique_ptr<lxw_workbook, WorkbookFree> workbook(
        workbook_new_opt(scratch.constData(), &options));
    if (!workbook) {
        throw plat::Exception(QStringLiteral("无法写入Excel文件[%1]").arg(path));
    }
    lxw_worksheet* sheet = workbook_add_worksheet(workbook.get(), nullptr);
    // A cell the sheet refuses would be missing from the file without a word.
    const auto put = [&](lxw_row_t row, size_t c, const QString& text) {
        const lxw_error rc = worksheet_write_string(sheet, row, static_cast<lxw_col_t>(c),
                                                    text.toUtf8().constData(), nullptr);
        if (rc != LXW_NO_ERROR) {
            throw plat::Exception(
                QStringLiteral("无法写入Excel文件[%1]: %2")
                    .arg(path, cellRefused(rc, row, tpl.objects[columns[c]]->name, text)));
        }
    };
    for (size_t c = 0; c < columns.size(); ++c) {
        put(0, c, tpl.objects[columns[c]]->name);
    }
    lxw_row_t row = 1;
    for (int p = 0; p < prepared.pageCount(); ++p) {
        for (const PreparedLabel& label : prepared.page(p)) {
            for (size_t c = 0; c < columns.size(); ++c) {
                put(row, c, label.values[columns[c]]);
            }
            ++row;
        }
    }
    // Closing frees the workbook, whatever it returns.
    const lxw_error rc = workbook_close(workbook.release());
    if (sizeLimit.exceeded()) {
        throw plat::Exception(QStringLiteral("无法写入Excel文件[%1]: %2")
                                  .arg(path, QString::fromLocal8Bit(std::strerror(EFBIG))));
    }
    if (rc != LXW_NO_ERROR) {
        throw plat::Exception(QStringLiteral("无法写入Excel文件[%1]: %2")
                                  .arg(path, QString::fromLatin1(lxw_strerror(rc))));
    }
    QFile built(QFile::decodeName(scratch));
    if (!built.open(QIODevice::ReadOnly)) {
        throw plat::Exception(
            QStringLiteral("无法写入Excel文件[%1]: %2").arg(path, built.errorString()));
    }
    const auto copy = [&built](QIODevice& file) {
        QByteArray piece(64 * 1024, Qt::Uninitialized);
        qint64 read = 0;
        while ((read = built.read(piece.data(), piece.size())) > 0) {
            if (file.write(piece.constData(), read) != read) {
                return false;
            }
        }
        return read == 0;
    };
    QString error;
    if (!plat::writeFileAtomically(path, copy, &error)) {
        throw plat::Exception(QStringLiteral("无法写入Excel文件[%1]: %2").arg(path, error));
    }
}

} // namespace report
