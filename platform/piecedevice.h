#pragma once

#include <QByteArray>
#include <QIODevice>

#include <functional>

namespace plat {

// A write-only device that gathers small writes into pieces and hands each
// piece to a sink, since every hand-over (a system call, a request to a
// server) costs more than the copy. Writes of a whole piece or more go to
// the sink at once. The first piece the sink refuses fails that write and
// every later one.
class PieceDevice : public QIODevice {
public:
    using Sink = std::function<bool(const char* data, qsizetype size)>;

    explicit PieceDevice(Sink sink);

    // Hands on what is still gathered; false once the sink has refused.
    bool flush();
    bool failed() const { return m_failed; }

protected:
    qint64 readData(char*, qint64) override { return -1; }
    qint64 writeData(const char* data, qint64 size) override;

private:
    static constexpr qsizetype kPiece = 64 * 1024;

    void put(const char* data, qsizetype size);

    Sink m_sink;
    QByteArray m_piece;
    bool m_failed = false;
};

} // namespace plat
