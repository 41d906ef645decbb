#include "printjob.h"

#include "platform/exception.h"
#include "platform/piecedevice.h"
#include "platform/printserver.h"

#include <cstdlib>
#include <memory>

namespace report {
namespace {

struct DestFree {
    void operator()(cups_dest_t* dest) const { cupsFreeDests(1, dest); }
};
using Dest = std::unique_ptr<cups_dest_t, DestFree>;

struct DestInfoFree {
    void operator()(cups_dinfo_t* info) const { cupsFreeDestInfo(info); }
};

// kMediaToleranceMm in the hundredths of a millimetre that CUPS gives sizes in.
constexpr int kMediaTolerance = static_cast<int>(kMediaToleranceMm * 100);

// The queue's name for media of width x length (hundredths of a millimetre,
// the width across the feed): its own name for a paper of that size, else
// the standard name, else the custom size, whichever the queue takes first;
// empty when it takes none of them.
QByteArray sizeName(plat::PrintServer& server, cups_dest_t* dest, cups_dinfo_t* info, int width,
                    int length) {
    const int count = cupsGetDestMediaCount(server.http(), dest, info, CUPS_MEDIA_FLAGS_DEFAULT);
    for (int i = 0; i < count; ++i) {
        cups_size_t size{};
        if (cupsGetDestMediaByIndex(server.http(), dest, info, i, CUPS_MEDIA_FLAGS_DEFAULT,
                                    &size) &&
            std::abs(size.width - width) <= kMediaTolerance &&
            std::abs(size.length - length) <= kMediaTolerance) {
            return QByteArray(size.media);
        }
    }
    // The standard name lives in a buffer that the check below reuses.
    const pwg_media_t* pwg = pwgMediaForSize(width, length);
    const QByteArray standard = pwg ? QByteArray(pwg->pwg) : QByteArray();
    if (!standard.isEmpty() &&
        cupsCheckDestSupported(server.http(), dest, info, CUPS_MEDIA, standard.constData())) {
        return standard;
    }
    // A label queue takes any size in its range under the custom name, also
    // the sizes that have a standard name it does not list.
    char custom[IPP_MAX_NAME];
    if (pwgFormatSizeName(custom, sizeof custom, "custom", nullptr, width, length, nullptr) &&
        cupsCheckDestSupported(server.http(), dest, info, CUPS_MEDIA, custom)) {
        return QByteArray(custom);
    }
    return {};
}

// Cancels a job that will not be completed, on a connection of its own: the
// job's connection may be in the middle of its document. When the server
// is gone there is nothing left to cancel.
void cancelJob(const QByteArray& printer, int job) {
    try {
        plat::PrintServer server;
        cupsCancelJob2(server.http(), printer.constData(), job, 0);
    } catch (const plat::Exception&) {
    }
}

// Sends the job on one connection; job receives its id as soon as it exists.
// Returns false when pageDone stopped the document before its end.
bool sendJob(const JobTicket& ticket, const JobDocument& document, const PageDone& pageDone,
             int& job) {
    const QByteArray printer = ticket.printer.toUtf8();
    const QByteArray title = ticket.title.toUtf8();
    plat::PrintServer server;

    cups_option_t* options = nullptr;
    int optionCount = 0;
    optionCount = cupsAddOption(CUPS_COPIES, QByteArray::number(ticket.copies).constData(),
                                optionCount, &options);
    optionCount = cupsAddOption(CUPS_MEDIA, ticket.media.constData(), optionCount, &options);
    job =
        cupsCreateJob(server.http(), printer.constData(), title.constData(), optionCount, options);
    cupsFreeOptions(optionCount, options);
    if (job == 0) {
        throw plat::Exception(
            QStringLiteral("打印机[%1]拒绝了打印作业: %2").arg(ticket.printer, server.lastError()));
    }
    if (cupsStartDocument(server.http(), printer.constData(), job, title.constData(),
                          document.format.toUtf8().constData(), 1) != HTTP_STATUS_CONTINUE) {
        throw plat::Exception(QStringLiteral("打印机[%1]没有接收打印文档: %2")
                                  .arg(ticket.printer, server.lastError()));
    }
    // The document arrives in many small writes; each hand-over to the
    // server costs a check of the connection, so it goes in pieces.
    plat::PieceDevice stream([&server](const char* data, qsizetype size) {
        return server.writeRequestData(data, static_cast<size_t>(size));
    });
    bool stopped = false;
    document.write(stream, [&](int pages) {
        if (stream.failed()) {
            return false;
        }
        stopped = !pageDone(pages);
        return !stopped;
    });
    if (stopped) {
        return false; // the document stays unfinished: the server never prints it
    }
    if (!stream.flush()) {
        throw plat::Exception(QStringLiteral("打印作业在发送到打印机[%1]时中断: %2")
                                  .arg(ticket.printer, server.lastError()));
    }
    if (cupsFinishDocument(server.http(), printer.constData()) > IPP_STATUS_OK_EVENTS_COMPLETE) {
        throw plat::Exception(QStringLiteral("打印机[%1]没有完成打印作业: %2")
                                  .arg(ticket.printer, server.lastError()));
    }
    return true;
}

} // namespace

QueueMedia queueMedia(plat::PrintServer& server, const QString& printer, const QSizeF& sizeMm) {
    const Dest dest(server.queue(printer));
    const std::unique_ptr<cups_dinfo_t, DestInfoFree> info(
        cupsCopyDestInfo(server.http(), dest.get()));
    if (!info) {
        throw plat::Exception(
            QStringLiteral("无法读取打印机[%1]的纸张: %2").arg(printer, server.lastError()));
    }
    // A queue that names no paper at all (a raw queue) passes the document
    // on as it is, with the document's own page.
    if (!cupsFindDestSupported(server.http(), dest.get(), info.get(), CUPS_MEDIA)) {
        if (const pwg_media_t* pwg =
                pwgMediaForSize(qRound(sizeMm.width() * 100), qRound(sizeMm.height() * 100))) {
            return QueueMedia{QByteArray(pwg->pwg), sizeMm};
        }
    } else {
        for (const QSizeF& size : {sizeMm, sizeMm.transposed()}) {
            const QByteArray name =
                sizeName(server, dest.get(), info.get(), qRound(size.width() * 100),
                         qRound(size.height() * 100));
            if (!name.isEmpty()) {
                return QueueMedia{name, size};
            }
        }
    }
    throw plat::Exception(QStringLiteral("打印机[%1]不支持%2 x %3 mm的纸张, 没有打印")
                              .arg(printer)
                              .arg(sizeMm.width())
                              .arg(sizeMm.height()));
}

bool submitJob(const JobTicket& ticket, const JobDocument& document, const PageDone& pageDone) {
    int job = 0;
    bool complete = false;
    try {
        complete = sendJob(ticket, document, pageDone, job);
    } catch (...) {
        // Nothing of a failed job may print later, when the server recovers.
        if (job != 0) {
            cancelJob(ticket.printer.toUtf8(), job);
        }
        throw;
    }
    if (!complete) {
        cancelJob(ticket.printer.toUtf8(), job);
    }
    return complete;
}

} // namespace report
