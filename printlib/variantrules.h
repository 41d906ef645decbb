#pragma once

#include "platform/variant.h"

#include <QString>

#include <cstdint>

// How the library reads the values its callers pass: the conversions the
// exports rely on when a value is used as text or as an integer.
namespace printlib {

// Text of a value: empty and null give the empty text, numbers their
// decimal text, a Boolean "True" or "False". Arrays and byte arrays cannot
// be read as text and raise plat::Exception.
QString variantToText(const PvVariant& value);

// Integer of a value: numbers rounded (halves to even) when within range,
// empty 0, a Boolean -1 or 0, a text holding an integer. Null, arrays, byte
// arrays, texts without an integer and numbers out of range raise
// plat::Exception.
int32_t variantToInteger(const PvVariant& value);

} // namespace printlib
