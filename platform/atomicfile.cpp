#include "atomicfile.h"
#include "filesizelimit.h"
#include "piecedevice.h"

#include <QFile>
#include <QFileInfo>
#include <QIODevice>

#include <cerrno>
#include <climits>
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

// The file that a write to path replaces: the end of its chain of symbolic
// links, so that saving over a link changes the file the link points to and
// leaves the link in place. False with ELOOP for a chain without end.
bool followLinks(QByteArray& path, int& code) {
    // The kernel's own limit on links followed in one path.
    constexpr int kMaxLinks = 40;
    for (int hops = 0; hops < kMaxLinks; ++hops) {
        struct stat st {};
        if (::lstat(path.constData(), &st) != 0 || !S_ISLNK(st.st_mode)) {
            return true;
        }
        char buffer[PATH_MAX];
        const ssize_t n = ::readlink(path.constData(), buffer, sizeof buffer);
        if (n < 0 || static_cast<size_t>(n) == sizeof buffer) {
            // Changed or gone under us: write where the path itself leads.
            return true;
        }
        const QByteArray target(buffer, n);
        if (target.startsWith('/')) {
            path = target;
        } else {
            const qsizetype slash = path.lastIndexOf('/');
            path = (slash < 0 ? QByteArray() : path.left(slash + 1)) + target;
        }
    }
    code = ELOOP;
    return false;
}

// Whether the user may change the existing file. Its owner, root included,
// goes by the owner's write bit: a file made read-only stays so, although
// the rename would replace it regardless. Anyone else is asked of the
// system, which knows the groups and access lists.
bool mayWrite(const QByteArray& path, const struct stat& st) {
    if (st.st_uid == ::geteuid()) {
        return (st.st_mode & S_IWUSR) != 0;
    }
    return ::faccessat(AT_FDCWD, path.constData(), W_OK, AT_EACCESS) == 0;
}

} // namespace

bool writeFileAtomically(const QString& path, const QByteArray& data, QString* error) {
    return writeFileAtomically(
        path, [&data](QIODevice& file) { return file.write(data) == data.size(); }, error);
}

bool writeFileAtomically(const QString& path, const std::function<bool(QIODevice& file)>& write,
                         QString* error) {
    QByteArray target = QFile::encodeName(QFileInfo(path).absoluteFilePath());
    int code = 0;
    if (!followLinks(target, code)) {
        return fail(error, code);
    }
    struct stat old {};
    const bool exists = ::stat(target.constData(), &old) == 0;
    if (exists && !mayWrite(target, old)) {
        return fail(error, EACCES);
    }

    const qsizetype slash = target.lastIndexOf('/');
    QByteArray pattern = target.left(slash + 1) + '.' + target.mid(slash + 1) + ".XXXXXX";
    const int fd = ::mkostemp(pattern.data(), O_CLOEXEC);
    if (fd < 0) {
        return fail(error, errno);
    }
    // An existing file keeps its permissions; a new one gets the usual 0644
    // less the umask, not mkstemp's 0600.
    if (exists) {
        ::fchmod(fd, old.st_mode & 07777);
    } else {
        const mode_t mask = ::umask(0);
        ::umask(mask);
        ::fchmod(fd, 0666 & ~mask);
    }

    bool ok = false;
    {
        // A file size limit would otherwise end the process with SIGXFSZ
        // instead of failing the write.
        const FileSizeLimitGuard guard;
        // Every write's result is checked; the first failure keeps the
        // system's code and stops the writing.
        int writeCode = 0;
        PieceDevice file([fd, &writeCode](const char* data, qsizetype size) {
            if (writeAll(fd, data, size)) {
                return true;
            }
            writeCode = errno != 0 ? errno : EIO;
            return false;
        });
        try {
            ok = write(file) && file.flush();
        } catch (...) {
            ::close(fd);
            ::unlink(pattern.constData());
            throw;
        }
        // A writer that gave up without a failed write cancelled the file.
        code = writeCode != 0 ? writeCode : ECANCELED;
    }
    if (ok && ::fsync(fd) != 0) {
        ok = false;
        code = errno;
    }
    if (::close(fd) != 0 && ok) {
        ok = false;
        code = errno;
    }
    if (ok && ::rename(pattern.constData(), target.constData()) != 0) {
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
