#pragma once

#include "dataset.h"

#include <QByteArray>
#include <QByteArrayView>

#include <memory>

namespace plat {

// The data packet: a data set's field descriptions and all its records in
// one versioned binary block, as the program hands it to the print library.
//
// Layout (little-endian): "QDPK", version u16, field count u16; per field a
// UTF-8 name (u16 length + bytes), type u8, size u32; record count u32; per
// record and field a tag u8 (0 null, 1 value) and the value: i32, i64, f64
// (Float, DateTime), i64 (Currency), u8 (Boolean), u32 length + bytes
// (String as UTF-8, Blob).
inline constexpr quint16 kDataPacketVersion = 1;

// The packet of every record of the data set; its cursor does not move.
QByteArray writeDataPacket(const DataSet& dataSet);
// A new active data set positioned on its first record. A malformed or
// truncated packet raises plat::Exception; nothing is read out of bounds.
std::unique_ptr<DataSet> readDataPacket(QByteArrayView packet);

} // namespace plat
