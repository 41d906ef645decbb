#pragma once

#include <QSizeF>
#include <QString>

#include <functional>

class QIODevice;

namespace report {

// What a job asks of the print queue.
struct JobTicket {
    QString printer;
    QString title; // the job's name in the queue
    int copies = 1;
    QSizeF mediaMm; // width across the feed x length along it
};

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

// Hands a document to the print server as one job: finds the queue, checks
// that it takes the media (before anything is sent), creates the job with
// its name, copies and media, streams the document into it as the writer
// makes it and finishes it, checking the server's answer at every step.
// Returns true once the server holds the whole job, false when pageDone
// stopped the print: the job it had started is cancelled then. Raises
// plat::Exception naming the printer and the reason when the queue is
// missing or cannot take the media, the job is refused, or the server fails,
// stops answering or goes away before the job is complete.
bool submitJob(const JobTicket& ticket, const JobDocument& document, const PageDone& pageDone);

} // namespace report
