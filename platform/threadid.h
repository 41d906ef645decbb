#pragma once

#include <cstdint>

namespace plat {

// Thread ids of the system are the kernel's thread ids.
uint32_t currentThreadId();
// The id of the process's main thread: the kernel gives it the process id.
uint32_t mainThreadId();

} // namespace plat
