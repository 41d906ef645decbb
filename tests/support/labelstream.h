#pragma once

#include <QByteArray>
#include <QImage>
#include <QList>
#include <QString>

#include <vector>

// Reads back what a printer would print from the printer language that
// CUPS's drivers write (rastertolabel for the label printers, rastertohp for
// the PCL lasers): each label or page as a grey image of its dots (black 0 =
// a printed dot, white 255), in print order. Each also gives, in commands,
// the stream's commands other than the dots themselves (the graphics' data,
// the blank rows skipped), in order: the settings and the sizes the driver
// sends, to set beside another stream's.
namespace testsupport {

// ZPL: graphics downloaded with ~DG (hexadecimal, with ZPL's run-length
// compression), placed on a label format (^XA ... ^XZ) with ^FO and ^XG; the
// label is ^PW dots wide and as long as ^LL or its graphics, printed ^PQ
// times. A format that recalls no graphic prints no label.
std::vector<QImage> zplLabels(const QByteArray& zpl, QString* error,
                              QList<QByteArray>* commands = nullptr);

// EPL2: N clears the image, q sets its width in dots, GW places a binary
// graphic (a 0 bit is a printed dot), P prints the label, as long as Q or its
// graphics.
std::vector<QImage> eplLabels(const QByteArray& epl, QString* error,
                              QList<QByteArray>* commands = nullptr);

// DYMO: ESC D sets the bytes of a row, SYN sends a row of dots, ESC f 1 n
// feeds n blank rows, ESC E ends the label, as long as ESC L or its rows.
std::vector<QImage> dymoLabels(const QByteArray& dymo, QString* error,
                               QList<QByteArray>* commands = nullptr);

// PCL: raster graphics ESC*r#S dots wide, rows sent with ESC*b#W (in the
// compression mode of ESC*b#M: none, run length or packbits) or skipped with
// ESC*b#Y, each page ended by a form feed; the page's graphics from their
// first row, as tall as ESC*r#T or its rows.
std::vector<QImage> pclPages(const QByteArray& pcl, QString* error,
                             QList<QByteArray>* commands = nullptr);

// One of the readers above.
using PrinterDecoder = std::vector<QImage> (*)(const QByteArray& stream, QString* error,
                                               QList<QByteArray>* commands);

} // namespace testsupport
