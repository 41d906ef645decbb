#pragma once

#include "report/reportobjects.h"

#include <QRectF>
#include <QSizeF>
#include <QString>

class QPainter;

namespace report::barcode {

// The reason a box of size cannot hold a symbol (it has no width or no
// height), or an empty text.
QString boxError(const QSizeF& size);

// The reason data cannot be encoded in the symbology, or an empty text.
QString encodingError(Symbology symbology, const QString& data);

// Draws the symbol of data, with its quiet zones, scaled into target (painter
// units) and centred on it: each module takes the most whole dots that fit,
// so that bars and spaces keep their exact widths. The dots are the painter's
// device's (pixels of an image or a printer's raster, the resolution of a
// PDF), where the symbol's corner lies on a dot too, when dotsPerUnit is 0;
// else dotsPerUnit dots per painter unit: a screen draws the modules as wide
// as a print of that resolution makes them, smoothed.
// Linear symbols stretch their bars to the target's height and keep the
// human-readable text at the bars' scale; 2-D symbols keep their square
// modules. Returns false with the reason in *error when the target is empty
// or the data cannot be encoded; nothing is drawn then.
bool drawBarcode(QPainter& painter, Symbology symbology, const QString& data, bool showText,
                 const QRectF& target, double dotsPerUnit, QString* error);

// Whether the symbol of data, drawn into an upright box of size (mm) on a
// device of dotsPerMm, gets modules of at least one dot; narrower ones merge
// or vanish in a 1-bit raster. When not, *least is the least size of such a
// box that gives them one dot. Data that cannot be encoded is left to
// encodingError's callers and counts as fitting.
bool modulesTakeDots(Symbology symbology, const QString& data, bool showText, const QSizeF& size,
                     double dotsPerMm, QSizeF* least);

} // namespace report::barcode
