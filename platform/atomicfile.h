#pragma once

#include <QByteArray>
#include <QString>

#include <functional>

class QIODevice;

namespace plat {

// Replaces the file at path with data in one step: the data goes to a new
// temporary file in the same folder, is flushed to disk, and only then is
// renamed over the old file. On any failure the old file stays whole, the
// temporary file is removed and false is returned with the reason in *error.
//
// A path that is a symbolic link writes the file at the end of the link
// (the temporary file beside that one) and keeps the link. A file the user
// may not write is not replaced: that fails with the system's reason.
//
// Every write's result is checked here, since a short write (a full disk, a
// file size limit) is exactly the failure this must catch.
bool writeFileAtomically(const QString& path, const QByteArray& data, QString* error = nullptr);

// Replaces the file at path in one step, as above, with what write puts into
// the device it is given: that writes straight into the temporary file as
// the content is made, so no more of it than a small piece is held in memory.
// When write returns false or throws, or a write to the device fails, the
// old file stays whole and the temporary file is removed; an exception then
// passes on, else false is returned with the reason in *error (the system's,
// for a failed write).
bool writeFileAtomically(const QString& path, const std::function<bool(QIODevice& file)>& write,
                         QString* error = nullptr);

} // namespace plat
