/*
 * Replaces the C allocator's entry points: each call goes on to glibc's own __libc_ functions, and
 * a running total of the usable bytes held is kept. Every new block adds its malloc_usable_size
 * and free takes it off; realloc takes off the old block's size and adds the new one's. The
 * aligned variants all go through memalign. The total and the peak are relaxed atomics, so any
 * thread may update them, with no ordering between threads.
 */
#include "heapmeter.h"

#include <atomic>
#include <cerrno>
#include <cstring>
#include <malloc.h>
#include <unistd.h>

// The C library's own allocator, which the replacements below call.
extern "C" {
void* __libc_malloc(size_t size);
void* __libc_calloc(size_t count, size_t size);
void* __libc_realloc(void* block, size_t size);
void* __libc_memalign(size_t alignment, size_t size);
void __libc_free(void* block);
}

namespace {

std::atomic<size_t> gInUse{0};
std::atomic<size_t> gPeak{0};

void added(void* block) {
    if (!block) {
        return;
    }
    // fetch_add returns the total before the add, so the block's size is added again to get the
    // total that includes it.
    const size_t now = gInUse.fetch_add(malloc_usable_size(block), std::memory_order_relaxed) +
                       malloc_usable_size(block);
    size_t peak = gPeak.load(std::memory_order_relaxed);
    // On failure compare_exchange_weak reloads peak, so the loop ends once the stored peak is at
    // least now.
    while (now > peak && !gPeak.compare_exchange_weak(peak, now, std::memory_order_relaxed)) {
    }
}

void removed(void* block) {
    if (block) {
        gInUse.fetch_sub(malloc_usable_size(block), std::memory_order_relaxed);
    }
}

} // namespace

namespace heapmeter {

size_t inUse() {
    return gInUse.load(std::memory_order_relaxed);
}

size_t peak() {
    return gPeak.load(std::memory_order_relaxed);
}

void resetPeak() {
    gPeak.store(gInUse.load(std::memory_order_relaxed), std::memory_order_relaxed);
}

} // namespace heapmeter

extern "C" {

void* malloc(size_t size) {
    void* block = __libc_malloc(size);
    added(block);
    return block;
}

void* calloc(size_t count, size_t size) {
    void* block = __libc_calloc(count, size);
    added(block);
    return block;
}

void* realloc(void* block, size_t size) {
    const size_t before = block ? malloc_usable_size(block) : 0;
    void* moved = __libc_realloc(block, size);
    // A failed realloc with a nonzero size leaves the old block in place, so the counts stay as
    // they were.
    if (moved || size == 0) {
        gInUse.fetch_sub(before, std::memory_order_relaxed);
        added(moved);
    }
    return moved;
}

void free(void* block) {
    removed(block);
    __libc_free(block);
}

void* memalign(size_t alignment, size_t size) {
    void* block = __libc_memalign(alignment, size);
    added(block);
    return block;
}

void* aligned_alloc(size_t alignment, size_t size) {
    return memalign(alignment, size);
}

void* valloc(size_t size) {
    return memalign(static_cast<size_t>(sysconf(_SC_PAGESIZE)), size);
}

void* pvalloc(size_t size) {
    const auto page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
    // Rounds the size up to whole pages: with 4096-byte pages, 5000 becomes 8192.
    return memalign(page, (size + page - 1) / page * page);
}

int posix_memalign(void** result, size_t alignment, size_t size) {
    void* block = memalign(alignment, size);
    // A null block for a zero size counts as success.
    if (!block && size != 0) {
        return ENOMEM;
    }
    *result = block;
    return 0;
}

} // extern "C"
