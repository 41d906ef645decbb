/*
 * Loads a library by bare file name, first from the program's folder and then through the dynamic
 * loader's own search. Both dlopen calls use RTLD_NOW, so unresolved symbols fail at load, and
 * RTLD_LOCAL, which keeps the library's symbols from libraries loaded later. m_path names the file
 * actually loaded, and m_error joins the reasons of each failed attempt.
 */
#include "sharedlibrary.h"

#include "programpath.h"

#include <QFile>
#include <QFileInfo>

#include <dlfcn.h>
#include <link.h>

namespace plat {
namespace {

QString lastDlError() {
    const char* text = dlerror();
    return text ? QString::fromLocal8Bit(text) : QString();
}

} // namespace

SharedLibrary::~SharedLibrary() {
    unload();
}

bool SharedLibrary::load(const QString& fileName) {
    // Any library loaded before is closed first, so one object holds at most one handle.
    unload();
    m_error.clear();
    // A name with a slash would be taken by dlopen as a path, skipping both searches.
    if (fileName.isEmpty() || fileName.contains(QLatin1Char('/'))) {
        m_error = QStringLiteral("库文件名[%1]不正确").arg(fileName);
        return false;
    }

    QStringList reasons;
    const QString besideProgram = programDir() + QLatin1Char('/') + fileName;
    if (QFileInfo::exists(besideProgram)) {
        m_handle = dlopen(QFile::encodeName(besideProgram).constData(), RTLD_NOW | RTLD_LOCAL);
        if (m_handle) {
            m_path = besideProgram;
            return true;
        }
        reasons << lastDlError();
    }

    // A bare name makes the loader search LD_LIBRARY_PATH, its cache and the
    // system folders, none of which is the current folder unless the user's
    // environment names it.
    m_handle = dlopen(QFile::encodeName(fileName).constData(), RTLD_NOW | RTLD_LOCAL);
    if (m_handle) {
        const link_map* map = nullptr;
        // For a bare name, the link map gives the file the loader found; the bare name is kept
        // only when that is unavailable.
        if (dlinfo(m_handle, RTLD_DI_LINKMAP, &map) == 0 && map && map->l_name) {
            m_path = QFile::decodeName(map->l_name);
        } else {
            m_path = fileName;
        }
        return true;
    }
    reasons << lastDlError();
    m_error = reasons.join(QLatin1String("; "));
    return false;
}

void* SharedLibrary::resolve(const char* name) const {
    if (!m_handle) {
        return nullptr;
    }
    // Clears any earlier error, so dlerror after this call reports only this lookup.
    dlerror();
    return dlsym(m_handle, name);
}

void SharedLibrary::unload() {
    if (m_handle) {
        dlclose(m_handle);
        m_handle = nullptr;
        m_path.clear();
    }
}

} // namespace plat
