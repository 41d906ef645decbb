/*
 * Derives paths from the program file, which is resolved once through the /proc/self/exe link and
 * then cached.
 */
#include "programpath.h"

#include <QFileInfo>

namespace plat {

QString programFilePath() {
    static const QString path = QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath();
    return path;
}

QString programDir() {
    return QFileInfo(programFilePath()).absolutePath();
}

QString programPathWithExtension(const QString& extension) {
    const QFileInfo info(programFilePath());
    const QString suffix = info.suffix();
    QString base = info.absoluteFilePath();
    if (!suffix.isEmpty()) {
        // Drops the suffix and its dot, so "Quenby.bin" with ".cfg" gives "Quenby.cfg".
        base.chop(suffix.size() + 1);
    }
    return base + extension;
}

} // namespace plat
