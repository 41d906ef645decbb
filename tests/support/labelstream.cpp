#include "labelstream.h"

#include <QHash>
#include <QList>

#include <algorithm>
#include <cctype>

namespace testsupport {
namespace {

struct Graphic {
    int bytesPerRow = 0;
    QList<QByteArray> rows; // bytes, a set bit is a printed dot
};

// The row data of ~DG: hexadecimal digits, each preceded by an optional
// repeat count (G..Y = 1..19, g..z = 20..400, added up); ',' fills the rest of
// the row with 0, '!' with 1, ':' repeats the previous row.
bool decodeZplData(const QByteArray& data, int bytesPerRow, int rowCount, Graphic* graphic,
                   QString* error) {
    const int nibblesPerRow = bytesPerRow * 2;
    QByteArray nibbles;
    QByteArray previous(nibblesPerRow, '0');
    const auto endRow = [&] {
        graphic->rows << QByteArray::fromHex(nibbles);
        previous = nibbles;
        nibbles.clear();
    };
    int count = 0;
    for (const char c : data) {
        if (c == ' ' || c == '\r' || c == '\n') {
            continue;
        }
        if (c >= 'G' && c <= 'Y') {
            count += c - 'G' + 1;
        } else if (c >= 'g' && c <= 'z') {
            count += (c - 'g' + 1) * 20;
        } else if (std::isxdigit(static_cast<unsigned char>(c))) {
            nibbles.append(std::max(count, 1), c);
            count = 0;
            if (nibbles.size() > nibblesPerRow) {
                *error = QStringLiteral("ZPL: row %1 too long").arg(graphic->rows.size());
                return false;
            }
            if (nibbles.size() == nibblesPerRow) {
                endRow();
            }
        } else if (c == ',' || c == '!') {
            nibbles.append(nibblesPerRow - nibbles.size(), c == ',' ? '0' : 'F');
            endRow();
        } else if (c == ':' && nibbles.isEmpty()) {
            nibbles = previous;
            endRow();
        } else {
            *error = QStringLiteral("ZPL: unexpected '%1' in graphic data").arg(QLatin1Char(c));
            return false;
        }
    }
    if (!nibbles.isEmpty() || graphic->rows.size() != rowCount) {
        *error = QStringLiteral("ZPL: graphic has %1 rows, announced %2")
                     .arg(graphic->rows.size())
                     .arg(rowCount);
        return false;
    }
    return true;
}

// Draws a graphic's set bits black onto label at x, y; grows nothing.
void place(QImage& label, const Graphic& graphic, int x, int y) {
    for (int row = 0; row < graphic.rows.size(); ++row) {
        if (y + row < 0 || y + row >= label.height()) {
            continue;
        }
        uchar* line = label.scanLine(y + row);
        const QByteArray& bits = graphic.rows[row];
        for (int col = 0; col < bits.size() * 8; ++col) {
            if (bits[col / 8] & (0x80 >> (col % 8)) && x + col >= 0 && x + col < label.width()) {
                line[x + col] = 0;
            }
        }
    }
}

struct Placement {
    Graphic graphic;
    int x;
    int y;
};

QImage makeLabel(int width, int length, const std::vector<Placement>& placed) {
    for (const Placement& p : placed) {
        length = std::max<int>(length, p.y + static_cast<int>(p.graphic.rows.size()));
    }
    QImage label(width, length, QImage::Format_Grayscale8);
    label.fill(255);
    for (const Placement& p : placed) {
        place(label, p.graphic, p.x, p.y);
    }
    return label;
}

} // namespace

std::vector<QImage> zplLabels(const QByteArray& zpl, QString* error) {
    std::vector<QImage> labels;
    QHash<QByteArray, Graphic> graphics;
    std::vector<Placement> placed;
    int width = 0;
    int length = 0;
    int fieldX = 0;
    int fieldY = 0;
    // Every command starts with ^ or ~ and runs to the next one.
    const auto commandFrom = [&](qsizetype from) {
        while (from < zpl.size() && zpl[from] != '^' && zpl[from] != '~') {
            ++from;
        }
        return from;
    };
    for (qsizetype at = commandFrom(0), next = 0; at < zpl.size(); at = next) {
        next = commandFrom(at + 1);
        const QByteArray command = zpl.mid(at + 1, 2).toUpper();
        const QByteArray params = zpl.mid(at + 3, next - at - 3).trimmed();
        const QList<QByteArray> fields = params.split(',');
        if (command == "DG") {
            // ~DGname,total bytes,bytes per row,data
            if (fields.size() < 4) {
                *error = QStringLiteral("ZPL: ~DG without data");
                return {};
            }
            Graphic graphic;
            graphic.bytesPerRow = fields[2].toInt();
            const int total = fields[1].toInt();
            if (graphic.bytesPerRow <= 0 || total % graphic.bytesPerRow != 0) {
                *error =
                    QStringLiteral("ZPL: ~DG sizes %1").arg(QString::fromLatin1(params.left(40)));
                return {};
            }
            qsizetype dataStart = 0;
            for (int comma = 0; comma < 3; ++comma) {
                dataStart = params.indexOf(',', dataStart) + 1;
            }
            if (!decodeZplData(params.mid(dataStart), graphic.bytesPerRow,
                               total / graphic.bytesPerRow, &graphic, error)) {
                return {};
            }
            graphics.insert(fields[0], graphic);
        } else if (command == "XA") {
            placed.clear();
            width = length = fieldX = fieldY = 0;
        } else if (command == "PW") {
            width = params.toInt();
        } else if (command == "LL") {
            length = params.toInt();
        } else if (command == "FO") {
            fieldX = fields.value(0).toInt();
            fieldY = fields.value(1).toInt();
        } else if (command == "XG") {
            // ^XGname,x magnification,y magnification
            const auto found = graphics.constFind(fields[0]);
            if (found == graphics.constEnd()) {
                *error = QStringLiteral("ZPL: ^XG of unknown graphic %1")
                             .arg(QString::fromLatin1(fields[0]));
                return {};
            }
            if (fields.value(1, "1").toInt() != 1 || fields.value(2, "1").toInt() != 1) {
                *error = QStringLiteral("ZPL: ^XG magnified");
                return {};
            }
            placed.push_back({*found, fieldX, fieldY});
        } else if (command == "XZ" && !placed.empty()) {
            if (width <= 0) {
                *error = QStringLiteral("ZPL: label without ^PW");
                return {};
            }
            labels.push_back(makeLabel(width, length, placed));
            placed.clear();
        }
    }
    return labels;
}

std::vector<QImage> eplLabels(const QByteArray& epl, QString* error) {
    std::vector<QImage> labels;
    std::vector<Placement> placed;
    int width = 0;
    int length = 0;
    qsizetype at = 0;
    while (at < epl.size()) {
        qsizetype end = epl.indexOf('\n', at);
        if (end < 0) {
            end = epl.size();
        }
        const QByteArray line = epl.mid(at, end - at).trimmed();
        at = end + 1;
        if (line.startsWith("GW")) {
            // GWx,y,bytes per row,rows then the bits, a 0 bit a printed dot.
            const QList<QByteArray> f = line.mid(2).split(',');
            Graphic graphic;
            graphic.bytesPerRow = f.value(2).toInt();
            const int rows = f.value(3).toInt();
            if (f.size() != 4 || graphic.bytesPerRow <= 0 || rows <= 0 ||
                at + graphic.bytesPerRow * rows > epl.size()) {
                *error = QStringLiteral("EPL: bad %1").arg(QString::fromLatin1(line));
                return {};
            }
            for (int r = 0; r < rows; ++r) {
                QByteArray bits = epl.mid(at, graphic.bytesPerRow);
                for (char& b : bits) {
                    b = static_cast<char>(~b);
                }
                graphic.rows << bits;
                at += graphic.bytesPerRow;
            }
            placed.push_back({graphic, f[0].toInt(), f[1].toInt()});
        } else if (line == "N") {
            placed.clear();
        } else if (line.startsWith('q')) {
            width = line.mid(1).toInt();
        } else if (line.startsWith('Q')) {
            length = line.mid(1).split(',').value(0).toInt();
        } else if (line.startsWith('P')) {
            if (width <= 0) {
                *error = QStringLiteral("EPL: label without q");
                return {};
            }
            labels.push_back(makeLabel(width, length, placed));
        }
    }
    return labels;
}

} // namespace testsupport
