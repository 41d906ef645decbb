#include "atomicfile.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace plat {
namespace {

bool fail(QString* error, int code) {
    if (error) {
        *error = QString::fromLocal8Bit(std::strerror(code));
    }
    return false;
}

bool writeAll(int fd, const char* data, qsizetype size) {
    while (size > 0) {
        const ssize_t n = ::write(fd, data, static_cast<size_t>(size));
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            return false;
        }
        data += n;
        size -= n;
    }
    return true;
}

} // namespace

bool writeFileAtomically(const QString& path, const QByteArray& data, QString* error) {
    const QFileInfo target(path);
    QByteArray pattern =
        QFile::encodeName(target.absolutePath() + QLatin1String("/.") + target.fileName()) +
        ".XXXXXX";
    const int fd = ::mkostemp(pattern.data(), O_CLOEXEC);
    if (fd < 0) {
        return fail(error, errno);
    }
    // An existing file keeps its permissions; a new one gets the usual 0644
    // less the umask, not mkstemp's 0600.
    struct stat old {};
    if (::stat(QFile::encodeName(path).constData(), &old) == 0) {
        ::fchmod(fd, old.st_mode & 07777);
    } else {
        const mode_t mask = ::umask(0);
        ::umask(mask);
        ::fchmod(fd, 0666 & ~mask);
    }

    // A file size limit would otherwise end the process with SIGXFSZ instead
    // of failing the write.
    struct sigaction ignore {};
    struct sigaction previous {};
    ignore.sa_handler = SIG_IGN;
    ::sigaction(SIGXFSZ, &ignore, &previous);
    bool ok = writeAll(fd, data.constData(), data.size());
    int code = errno;
    ::sigaction(SIGXFSZ, &previous, nullptr);
    if (ok && ::fsync(fd) != 0) {
        ok = false;
        code = errno;
    }
    if (::close(fd) != 0 && ok) {
        ok = false;
        code = errno;
    }
    if (ok && ::rename(pattern.constData(), QFile::encodeName(path).constData()) != 0) {
        ok = false;
        code = errno;
    }
    if (!ok) {
        ::unlink(pattern.constData());
        return fail(error, code);
    }
    return true;
}

} // namespace plat
