#pragma once

#include <QString>

namespace plat {

// Full path of the running program's file, read from /proc/self/exe so that
// it is known before (and without) a QCoreApplication.
QString programFilePath();
// Folder of the program's file, without a trailing "/".
QString programDir();
// The program's path with its extension replaced (or added), as
// "/opt/q/Quenby" -> "/opt/q/Quenby.config".
QString programPathWithExtension(const QString& extension);

} // namespace plat
