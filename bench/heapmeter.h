#pragma once

#include <cstddef>

// Counts the bytes that the program holds on the heap, through every
// allocation of the process (Qt, the database client library and the C++
// runtime included): the benchmark program replaces the C allocator's entry
// points and hands each call on to the C library.
namespace heapmeter {

// Bytes held now.
size_t inUse();
// The most bytes held at once since the last resetPeak().
size_t peak();
// Starts a new peak from the bytes held now.
void resetPeak();

} // namespace heapmeter
