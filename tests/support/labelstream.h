#pragma once

#include <QByteArray>
#include <QImage>
#include <QString>

#include <vector>

// Reads back what a thermal label printer would print from the printer
// language that CUPS's label driver (rastertolabel) writes: each label as a
// grey image of its dots (black 0 = a printed dot, white 255), in print order.
namespace testsupport {

// ZPL: graphics downloaded with ~DG (hexadecimal, with ZPL's run-length
// compression), placed on a label format (^XA ... ^XZ) with ^FO and ^XG; the
// label is ^PW dots wide and as long as ^LL or its graphics. A format that
// recalls no graphic prints no label.
std::vector<QImage> zplLabels(const QByteArray& zpl, QString* error);

// EPL2: N clears the image, q sets its width in dots, GW places a binary
// graphic (a 0 bit is a printed dot), P prints the label, as long as Q or its
// graphics.
std::vector<QImage> eplLabels(const QByteArray& epl, QString* error);

} // namespace testsupport
