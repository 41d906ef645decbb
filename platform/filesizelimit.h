#pragma once

#include <csignal>

namespace plat {

// While it lives, a write past the process's file size limit (RLIMIT_FSIZE)
// fails with EFBIG instead of ending the process with SIGXFSZ, and
// exceeded() tells whether one did: also a write whose failure a library
// keeps to itself. The signal's previous handling comes back at its end.
class FileSizeLimitGuard {
public:
    FileSizeLimitGuard();
    ~FileSizeLimitGuard();
    FileSizeLimitGuard(const FileSizeLimitGuard&) = delete;
    FileSizeLimitGuard& operator=(const FileSizeLimitGuard&) = delete;

    bool exceeded() const;

private:
    unsigned m_signalsBefore = 0;
    struct sigaction m_previous {};
};

} // namespace plat
