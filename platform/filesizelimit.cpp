#include "filesizelimit.h"

#include <atomic>

namespace plat {
namespace {

// The system sends SIGXFSZ for every write it refuses at the limit; counted
// rather than ignored, so that a refusal is seen whoever made the write.
std::atomic<unsigned> signalsSeen{0};

void countSignal(int) {
    signalsSeen.fetch_add(1, std::memory_order_relaxed);
}

} // namespace

FileSizeLimitGuard::FileSizeLimitGuard()
    : m_signalsBefore(signalsSeen.load(std::memory_order_relaxed)) {
    struct sigaction count {};
    count.sa_handler = countSignal;
    sigemptyset(&count.sa_mask);
    count.sa_flags = SA_RESTART;
    ::sigaction(SIGXFSZ, &count, &m_previous);
}

FileSizeLimitGuard::~FileSizeLimitGuard() {
    ::sigaction(SIGXFSZ, &m_previous, nullptr);
}

bool FileSizeLimitGuard::exceeded() const {
    return signalsSeen.load(std::memory_order_relaxed) != m_signalsBefore;
}

} // namespace plat
