/*
 * Reports kernel thread ids; the main thread's id equals the process id.
 */
#include "threadid.h"

#include <unistd.h>

namespace plat {

uint32_t currentThreadId() {
    return static_cast<uint32_t>(gettid());
}

uint32_t mainThreadId() {
    return static_cast<uint32_t>(getpid());
}

} // namespace plat
