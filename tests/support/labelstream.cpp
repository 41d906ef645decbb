/*
 * Turns a printer-language byte stream back into images of the dots it would print, with one
 * reader per language. Each reader walks the stream command by command and keeps the current
 * settings (width, length, copies, row size, compression) in locals. Graphics are gathered as rows
 * of packed bits in a Graphic, with their offset in a Placement. When a label or page ends,
 * makeLabel paints them onto a white Format_Grayscale8 image that is made at least as long as its
 * lowest graphic. On any error a reader sets *error and returns an empty list, so labels it had
 * already made are dropped as well.
 */
#include "labelstream.h"

#include <QHash>
#include <QList>

#include <algorithm>
#include <cctype>
#include <optional>

namespace testsupport {
namespace {

// A bitmap as place reads it: in each row the leftmost dot is the high bit of the first byte, and
// a set bit is a printed dot.
struct Graphic {
    int bytesPerRow = 0;
    QList<QByteArray> rows; // bytes, a set bit is a printed dot
};

// The row data of ~DG: hexadecimal digits, each preceded by an optional
// repeat count (G..Y = 1..19, g..z = 20..400, added up); ',' fills the rest of
// the row with 0, '!' with 1, ':' repeats the previous row.
bool decodeZplData(const QByteArray& data, int bytesPerRow, int rowCount, Graphic* graphic,
                   QString* error) {
    // Each byte is two hexadecimal digits, so a row of 3 bytes is complete after 6 digits.
    const int nibblesPerRow = bytesPerRow * 2;
    QByteArray nibbles;
    // Starts as an all-zero row, so a ':' before any row repeats a blank row.
    QByteArray previous(nibblesPerRow, '0');
    // Turns the row's digits into bytes and keeps the digits, so that a following ':' can repeat
    // them.
    const auto endRow = [&] {
        graphic->rows << QByteArray::fromHex(nibbles);
        previous = nibbles;
        nibbles.clear();
    };
    // Repeat count for the next digit; count letters add up, so 'hI' gives 40 + 3 = 43 copies.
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
            // With no count a digit is written once; 'K' then 'F' appends FFFFF ('K' is 5), and
            // the count then resets.
            nibbles.append(std::max(count, 1), c);
            count = 0;
            // A run may not spill into the next row: digits past the row's end are an error rather
            // than being carried over.
            if (nibbles.size() > nibblesPerRow) {
                *error = QStringLiteral("ZPL: row %1 too long").arg(graphic->rows.size());
                return false;
            }
            if (nibbles.size() == nibblesPerRow) {
                endRow();
            }
        } else if (c == ',' || c == '!') {
            // Pads the row to its end: with 4 of 8 digits written, ',' adds 0000 and '!' adds
            // FFFF.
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
    // A half-filled last row, or a row count other than total / bytes per row, rejects the whole
    // graphic.
    if (!nibbles.isEmpty() || graphic->rows.size() != rowCount) {
        *error = QStringLiteral("ZPL: graphic has %1 rows, announced %2")
                     .arg(graphic->rows.size())
                     .arg(rowCount);
        return false;
    }
    return true;
}

// The byte at i, 0 past the end.
char byteAt(const QByteArray& bytes, qsizetype i) {
    // Lets a reader look at a parameter byte that may lie past the end; the 0 it then gets is
    // caught by later checks.
    return i < bytes.size() ? bytes[i] : '\0';
}

// Draws a graphic's set bits black onto label at x, y; grows nothing.
void place(QImage& label, const Graphic& graphic, int x, int y) {
    // Rows and dots that fall outside the label are skipped one at a time, so a graphic placed
    // partly off the label is clipped, not rejected.
    for (int row = 0; row < graphic.rows.size(); ++row) {
        if (y + row < 0 || y + row >= label.height()) {
            continue;
        }
        uchar* line = label.scanLine(y + row);
        const QByteArray& bits = graphic.rows[row];
        for (int col = 0; col < bits.size() * 8; ++col) {
            // Bit 7 of byte col/8 is the first column: col 10 tests byte 1 with mask 0x80 >> 2 =
            // 0x20.
            if (bits[col / 8] & (0x80 >> (col % 8)) && x + col >= 0 && x + col < label.width()) {
                // In Format_Grayscale8 each pixel is one byte, and 0 is black.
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

// The width is used as given, but the length grows to the lowest placed row: ^LL 100 with a 40-row
// graphic at y 80 gives 120 rows.
QImage makeLabel(int width, int length, const std::vector<Placement>& placed) {
    for (const Placement& p : placed) {
        length = std::max<int>(length, p.y + static_cast<int>(p.graphic.rows.size()));
    }
    QImage label(width, length, QImage::Format_Grayscale8);
    // The label starts all white (255), so only set bits show.
    label.fill(255);
    for (const Placement& p : placed) {
        place(label, p.graphic, p.x, p.y);
    }
    return label;
}

} // namespace

// Graphics stored by ~DG stay in graphics across label formats, so one download serves every later
// ^XG; a second ~DG of the same name replaces the first.
std::vector<QImage> zplLabels(const QByteArray& zpl, QString* error, QList<QByteArray>* commands) {
    std::vector<QImage> labels;
    QHash<QByteArray, Graphic> graphics;
    std::vector<Placement> placed;
    int width = 0;
    int length = 0;
    int fieldX = 0;
    int fieldY = 0;
    int copies = 1;
    // Every command starts with ^ or ~ and runs to the next one.
    const auto commandFrom = [&](qsizetype from) {
        while (from < zpl.size() && zpl[from] != '^' && zpl[from] != '~') {
            ++from;
        }
        return from;
    };
    // Bytes before the first ^ or ~ are skipped; each pass handles the command at at, and its
    // parameters run up to next.
    for (qsizetype at = commandFrom(0), next = 0; at < zpl.size(); at = next) {
        next = commandFrom(at + 1);
        // The two letters after the prefix name the command in either case, so ^xa and ^XA match
        // the same branch.
        const QByteArray command = zpl.mid(at + 1, 2).toUpper();
        const QByteArray params = zpl.mid(at + 3, next - at - 3).trimmed();
        const QList<QByteArray> fields = params.split(',');
        // For ~DG only the name and the two sizes are recorded, so the hexadecimal data itself
        // never appears in commands.
        if (commands) {
            *commands << zpl.mid(at, 3) + (command == "DG" ? fields.mid(0, 3).join(',') : params);
        }
        if (command == "DG") {
            // ~DGname,total bytes,bytes per row,data
            if (fields.size() < 4) {
                *error = QStringLiteral("ZPL: ~DG without data");
                return {};
            }
            Graphic graphic;
            graphic.bytesPerRow = fields[2].toInt();
            const int total = fields[1].toInt();
            // The total must be a whole number of rows: 120 bytes at 4 per row gives 30 rows,
            // while 121 fails.
            if (graphic.bytesPerRow <= 0 || total % graphic.bytesPerRow != 0) {
                *error =
                    QStringLiteral("ZPL: ~DG sizes %1").arg(QString::fromLatin1(params.left(40)));
                return {};
            }
            qsizetype dataStart = 0;
            // The data is found by skipping three commas instead of taking fields[3], because ','
            // is also a fill code inside the data.
            for (int comma = 0; comma < 3; ++comma) {
                dataStart = params.indexOf(',', dataStart) + 1;
            }
            if (!decodeZplData(params.mid(dataStart), graphic.bytesPerRow,
                               total / graphic.bytesPerRow, &graphic, error)) {
                return {};
            }
            graphics.insert(fields[0], graphic);
        } else if (command == "XA") {
            // ^XA starts a format from nothing placed, zero sizes, origin 0,0 and one copy.
            placed.clear();
            width = length = fieldX = fieldY = 0;
            copies = 1;
        } else if (command == "PW") {
            width = params.toInt();
        } else if (command == "LL") {
            length = params.toInt();
        } else if (command == "PQ") {
            // ^PQ0 or a non-number gives 0, which still prints one copy at ^XZ.
            copies = fields.value(0).trimmed().toInt();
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
            // Only unmagnified graphics are drawn; a factor that is left out counts as 1.
            if (fields.value(1, "1").toInt() != 1 || fields.value(2, "1").toInt() != 1) {
                *error = QStringLiteral("ZPL: ^XG magnified");
                return {};
            }
            // The graphic is copied in at the last ^FO position, so several ^XG after one ^FO all
            // land at that same point.
            placed.push_back({*found, fieldX, fieldY});
        } else if (command == "XZ" && !placed.empty()) {
            if (width <= 0) {
                *error = QStringLiteral("ZPL: label without ^PW");
                return {};
            }
            // Inserts the same image copies times: ^PQ3 gives three identical labels in a row.
            labels.insert(labels.end(), std::max(copies, 1), makeLabel(width, length, placed));
            placed.clear();
        }
    }
    return labels;
}

// EPL is read line by line, except that GW's binary data follows its line directly and is consumed
// by byte count instead of by lines.
std::vector<QImage> eplLabels(const QByteArray& epl, QString* error, QList<QByteArray>* commands) {
    std::vector<QImage> labels;
    std::vector<Placement> placed;
    int width = 0;
    int length = 0;
    qsizetype at = 0;
    while (at < epl.size()) {
        // The last line may end without a newline.
        qsizetype end = epl.indexOf('\n', at);
        if (end < 0) {
            end = epl.size();
        }
        // Trimming also strips the '\r' of CRLF line ends.
        const QByteArray line = epl.mid(at, end - at).trimmed();
        // Now points just past the newline, which is where GW's data begins.
        at = end + 1;
        if (commands && !line.isEmpty() && !line.startsWith("GW")) {
            *commands << line;
        }
        if (line.startsWith("GW")) {
            // GWx,y,bytes per row,rows then the bits, a 0 bit a printed dot.
            const QList<QByteArray> f = line.mid(2).split(',');
            Graphic graphic;
            graphic.bytesPerRow = f.value(2).toInt();
            const int rows = f.value(3).toInt();
            // Needs exactly four fields and all the data inside the stream: 2 bytes per row by 10
            // rows needs 20 bytes after the newline.
            if (f.size() != 4 || graphic.bytesPerRow <= 0 || rows <= 0 ||
                at + graphic.bytesPerRow * rows > epl.size()) {
                *error = QStringLiteral("EPL: bad %1").arg(QString::fromLatin1(line));
                return {};
            }
            for (int r = 0; r < rows; ++r) {
                QByteArray bits = epl.mid(at, graphic.bytesPerRow);
                for (char& b : bits) {
                    // Inverted because EPL prints 0 bits, while place draws set bits.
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
            // Only the value before the first comma is the length, so Q100,24 gives 100.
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

// Every item in the stream is either a SYN byte followed by one row of dots or an ESC command. A
// single Graphic is filled row by row and drawn at 0,0 on a label bytesPerRow * 8 dots wide when
// ESC E ends it.
std::vector<QImage> dymoLabels(const QByteArray& dymo, QString* error,
                               QList<QByteArray>* commands) {
    std::vector<QImage> labels;
    Graphic graphic;
    int length = 0;
    const auto bad = [&](qsizetype at) {
        *error = QStringLiteral("DYMO: bad command at byte %1").arg(at);
        return std::vector<QImage>();
    };
    qsizetype at = 0;
    while (at < dymo.size()) {
        const char c = dymo[at];
        if (c == 0x16) {
            // A row of dots.
            if (graphic.bytesPerRow <= 0 || at + 1 + graphic.bytesPerRow > dymo.size()) {
                return bad(at);
            }
            graphic.rows << dymo.mid(at + 1, graphic.bytesPerRow);
            at += 1 + graphic.bytesPerRow;
            continue;
        }
        // Any other byte, or an ESC at the very end, fails the stream.
        if (c != 0x1b || at + 1 >= dymo.size()) {
            return bad(at);
        }
        const char command = dymo[at + 1];
        // Commands not listed below are taken as two bytes.
        qsizetype size = 2;
        if (command == 'L') {
            size = 4;
            if (at + size > dymo.size()) {
                return bad(at);
            }
            // The length is big-endian: the bytes 0x01 0x2C give 300.
            length = static_cast<uchar>(dymo[at + 2]) << 8 | static_cast<uchar>(dymo[at + 3]);
        } else if (command == 'D') {
            size = 3;
            // A missing size byte reads as 0, which then fails the next row or ESC E.
            graphic.bytesPerRow = static_cast<uchar>(byteAt(dymo, at + 2));
        } else if (command == 'f' && byteAt(dymo, at + 2) == 1) {
            // Blank rows: not a setting, they depend on what is drawn.
            if (at + 4 > dymo.size()) {
                return bad(at);
            }
            // Adds n rows of zero bytes at the current row size, where n is the byte after the 1.
            graphic.rows.append(QList<QByteArray>(static_cast<uchar>(dymo[at + 3]),
                                                  QByteArray(graphic.bytesPerRow, '\0')));
            at += 4;
            continue;
        } else if (command == 'q') {
            // ESC q takes the digits that follow it as part of the command.
            while (at + size < dymo.size() && std::isdigit(static_cast<uchar>(dymo[at + size]))) {
                ++size;
            }
        } else if (command == 'E') {
            if (graphic.bytesPerRow <= 0) {
                return bad(at);
            }
            labels.push_back(makeLabel(graphic.bytesPerRow * 8, length, {{graphic, 0, 0}}));
            // The length is not reset here, so the next label keeps the last ESC L.
            graphic.rows.clear();
        }
        // The printer's reset starts with a run of escapes that clears its buffer.
        if (commands && command != 0x1b) {
            *commands << dymo.mid(at, size);
        }
        // An ESC ESC pair is two bytes like any unknown command, so a run of escapes is stepped
        // over two at a time.
        at += size;
    }
    return labels;
}

namespace {

// One row of PCL raster data in the given compression mode: 0 none, 1 run
// length (count-1, byte), 2 TIFF packbits; nothing for any other mode.
std::optional<QByteArray> pclRow(const QByteArray& data, int mode) {
    // Mode 0 rows are taken as they are; in any mode, empty data gives an empty row.
    if (mode == 0) {
        return data;
    }
    QByteArray row;
    for (qsizetype i = 0; i < data.size();) {
        if (mode == 1) {
            if (i + 1 >= data.size()) {
                return std::nullopt;
            }
            // Mode 1 pairs: a count of 2 with the byte 0xFF gives three 0xFF bytes.
            row.append(static_cast<uchar>(data[i]) + 1, data[i + 1]);
            i += 2;
        } else if (mode == 2) {
            // The packbits header is signed: 0..127 copies the next n+1 bytes, -1..-127 repeats
            // the next byte 1-n times (-3 gives 4 copies), and -128 is skipped.
            const int n = static_cast<signed char>(data[i]);
            if (n >= 0) {
                row.append(data.mid(i + 1, n + 1));
                i += n + 2;
            } else if (n != -128) {
                if (i + 1 >= data.size()) {
                    return std::nullopt;
                }
                row.append(1 - n, data[i + 1]);
                i += 2;
            } else {
                ++i;
            }
        } else {
            return std::nullopt;
        }
    }
    return row;
}

} // namespace

// Rows build up in one Graphic, each padded or cut to (width+7)/8 bytes, and a form feed draws
// them as a page that is width dots wide and at least height rows tall. Width, height and
// compression mode carry over from one page to the next.
std::vector<QImage> pclPages(const QByteArray& pcl, QString* error, QList<QByteArray>* commands) {
    std::vector<QImage> pages;
    Graphic graphic;
    int width = 0;
    int height = 0;
    int mode = 0;
    const auto bad = [&](qsizetype at) {
        *error = QStringLiteral("PCL: bad command at byte %1").arg(at);
        return std::vector<QImage>();
    };
    qsizetype at = 0;
    while (at < pcl.size()) {
        if (pcl[at] == '\f') {
            if (width <= 0) {
                return bad(at);
            }
            // A width of 100 dots gives 13 bytes per row.
            graphic.bytesPerRow = (width + 7) / 8;
            pages.push_back(makeLabel(width, height, {{graphic, 0, 0}}));
            graphic.rows.clear();
            if (commands) {
                *commands << QByteArray("\f");
            }
            ++at;
            continue;
        }
        if (pcl[at] != 0x1b || at + 1 >= pcl.size()) {
            return bad(at);
        }
        const char parameterised = pcl[at + 1];
        // Only '!'..'/' after ESC start a parameterised sequence; any other byte makes a two-byte
        // escape.
        if (parameterised < '!' || parameterised > '/') {
            // A two-character escape (ESC E resets the printer).
            if (commands) {
                *commands << pcl.mid(at, 2);
            }
            at += 2;
            continue;
        }
        // ESC, the parameterised character, the group, then values each
        // ending in a letter: lower case when another value of the group
        // follows.
        const qsizetype start = at;
        const char group = byteAt(pcl, at + 2);
        at += 3;
        bool last = false;
        bool dots = false;
        while (!last) {
            const qsizetype valueStart = at;
            // A value is made of digits, signs and a decimal point, and may be empty.
            while (at < pcl.size() && (std::isdigit(static_cast<uchar>(pcl[at])) ||
                                       QByteArray("+-.").contains(pcl[at]))) {
                ++at;
            }
            // Every value must end in a letter, or the whole sequence fails.
            if (at >= pcl.size() || !std::isalpha(static_cast<uchar>(pcl[at]))) {
                return bad(start);
            }
            const int value = pcl.mid(valueStart, at - valueStart).toInt();
            const char letter = static_cast<char>(std::toupper(static_cast<uchar>(pcl[at])));
            // A lower-case letter keeps the sequence going: ESC*b2m40W sets mode 2, then sends 40
            // bytes of row data.
            last = std::isupper(static_cast<uchar>(pcl[at]));
            ++at;
            // The row data follows the W letter directly and is value bytes long.
            if (parameterised == '*' && group == 'b' && letter == 'W') {
                const std::optional<QByteArray> row = pclRow(pcl.mid(at, value), mode);
                // Fails when the mode is unknown, the packed data is malformed, or the data runs
                // past the end of the stream.
                if (!row || at + value > pcl.size()) {
                    return bad(start);
                }
                // The true argument also cuts a row that is too long down to the page's row width.
                graphic.rows << row->leftJustified((width + 7) / 8, '\0', true);
                at += value;
                dots = true;
            } else if (parameterised == '*' && group == 'b' && letter == 'Y') {
                // Y skips value blank rows at the current width.
                graphic.rows.append(QList<QByteArray>(value, QByteArray((width + 7) / 8, '\0')));
                dots = true;
            } else if (parameterised == '*' && group == 'b' && letter == 'M') {
                mode = value;
            } else if (parameterised == '*' && group == 'r' && letter == 'S') {
                width = value;
            } else if (parameterised == '*' && group == 'r' && letter == 'T') {
                height = value;
            }
        }
        // A sequence that carried any dots is left out of commands as a whole, including any other
        // values in it.
        if (commands && !dots) {
            *commands << pcl.mid(start, at - start);
        }
    }
    return pages;
}

} // namespace testsupport
