#pragma once

#include <QByteArray>
#include <QSizeF>
#include <QString>

#include <functional>

class QIODevice;

namespace plat {
class PrintServer;
}

namespace report {

// What a job asks of the print queue.
struct JobTicket {
    QString printer;
    QString title; // the job's name in the queue
    int copies = 1;
    QByteArray media; // the queue's name for the media (queueMedia)
};

// Media sizes closer than this are the same paper.
inline constexpr double kMediaToleranceMm = 0.5;

// Media that a print queue takes: its name there and its size in mm, the
// width across the feed x the length along it.
struct QueueMedia {
    QByteArray name;
    QSizeF sizeMm;
};

// The queue's media for a page of sizeMm (the width across the feed), in
// this order: the queue's own name for a paper of that size, the standard
// name of the size where the queue takes it, the custom size where the
// queue's custom range holds it; and when none of these fits, the same for
// the size turned the other way round. A queue that names no paper at all (a
// raw queue) passes the document on as it is: it gets the size's name as
// given. Raises plat::Exception naming the printer and the size when the
// queue takes the size neither way round, so that nothing prints on whatever
// paper the queue has, and when the queue is missing or its media cannot be
// read.
QueueMedia queueMedia(plat::PrintServer& server, const QString& printer, const QSizeF& sizeMm);

// Told the number of pages in the job after each page; false stops the print.
using PageDone = std::function<bool(int pages)>;

// A document in a format the print server takes (a MIME type such as
// "application/pdf") and the writer that produces it into the job page by
// page, calling pageDone after each page and stopping when it says so.
// write returns false when it stopped before the last page.
struct JobDocument {
    QString format;
    std::function<bool(QIODevice& job, const PageDone& pageDone)> write;
};

// Hands a document to the print server as one job: creates the job with its
// name, copies and media, streams the document into it as the writer makes
// it and finishes it, checking the server's answer at every step. Returns
// true once the server holds the whole job, false when pageDone stopped the
// print: the job it had started is cancelled then. Raises plat::Exception
// naming the printer and the reason when the job is refused, or the server
// fails, stops answering or goes away before the job is complete.
bool submitJob(const JobTicket& ticket, const JobDocument& document, const PageDone& pageDone);

} // namespace report
