/*
 * Implements the gathering device: writes collect in m_piece up to kPiece bytes, flush hands that
 * piece to the sink through put, and put records the first refusal in m_failed.
 */
#include "piecedevice.h"

#include <utility>

namespace plat {

PieceDevice::PieceDevice(Sink sink)
    : m_sink(std::move(sink)) {
    open(QIODevice::WriteOnly | QIODevice::Unbuffered);
    m_piece.reserve(kPiece);
}

bool PieceDevice::flush() {
    if (!m_failed && !m_piece.isEmpty()) {
        put(m_piece.constData(), m_piece.size());
        m_piece.clear();
    }
    return !m_failed;
}

qint64 PieceDevice::writeData(const char* data, qint64 size) {
    // Flushing before a large write keeps bytes in order: with 60 KiB gathered, a 10 KiB write
    // sends the 60 KiB first, then gathers the 10.
    if (m_piece.size() + size > kPiece && !flush()) {
        return -1;
    }
    if (size >= kPiece) {
        put(data, size);
    } else {
        m_piece.append(data, size);
    }
    return m_failed ? -1 : size;
}

void PieceDevice::put(const char* data, qsizetype size) {
    if (!m_failed && !m_sink(data, size)) {
        m_failed = true;
    }
}

} // namespace plat
