#pragma once

namespace plat {

// Keeps the process from writing a core file, which would hold the database
// password in clear: the core size limit becomes 0 and the process is marked
// not dumpable (which also keeps other processes of the same user from
// reading its memory).
void forbidCoreDumps();

} // namespace plat
