#pragma once

#include <QByteArray>
#include <QTemporaryFile>

#include <vector>

class QIODevice;

namespace report {

// Writes one PDF to a device out of parts that QPdfWriter made, one after
// another, so that a long document can be made part by part: the writer
// keeps the position of every object it wrote until its end, the one cost
// of a PDF that grows with its pages. Each part's objects are numbered on
// after those before it and its page tree becomes a branch of the
// document's; the positions wait in a temporary file as cross-reference
// lines until finish() writes the table. Raises plat::Exception for a part
// that is not laid out as QPdfWriter writes it and when the temporary file
// cannot be written, with the system's reason. Once the device refuses a
// write, nothing more goes to it and the part at hand is dropped (refused()
// says so); why it refused is left to its owner to say.
class PdfJoiner {
public:
    explicit PdfJoiner(QIODevice& out);

    void append(const QByteArray& part);
    void finish();
    bool refused() const { return m_refused; }

private:
    void write(const char* data, qsizetype size);
    void write(const QByteArray& data) { write(data.constData(), data.size()); }

    QIODevice& m_out;
    bool m_refused = false;
    qint64 m_written = 0;
    QTemporaryFile m_xrefLines;
    QByteArray m_info;           // the first part's document information
    std::vector<int> m_branches; // each part's page tree, as numbered here
    int m_objects = 3;           // the last number given: 1-3 are the joined
                                 // information, catalogue and page tree
    qint64 m_pages = 0;
};

} // namespace report
