#pragma once

#include <QString>

namespace plat {

// A shared library loaded at run time: first by full path from the program's
// folder, then by the system's library search. Never from the current folder.
class SharedLibrary {
public:
    SharedLibrary() = default;
    SharedLibrary(const SharedLibrary&) = delete;
    SharedLibrary& operator=(const SharedLibrary&) = delete;
    ~SharedLibrary();

    // Loads fileName (a bare file name); false when it cannot be loaded,
    // with the loader's reasons in errorString().
    bool load(const QString& fileName);
    bool isLoaded() const noexcept { return m_handle != nullptr; }
    // The address of an export, or nullptr when the library has none of that name.
    void* resolve(const char* name) const;
    void unload();

    const QString& errorString() const noexcept { return m_error; }
    // The file that was loaded, as the loader found it.
    const QString& loadedFrom() const noexcept { return m_path; }

private:
    void* m_handle = nullptr;
    QString m_path;
    QString m_error;
};

} // namespace plat
