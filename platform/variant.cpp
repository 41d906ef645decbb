/*
 * Implements the C value functions: plain values are built on a zeroed struct, text, bytes and
 * arrays get their own heap buffers, and pv_copy walks a value recursively, copying each buffer
 * and nested array. Every maker and copier empties its target first, so any failure leaves an
 * empty value that pv_free can take. pv_free frees recursively and then resets the value to empty,
 * so freeing the same value twice does nothing more.
 */
#include "variant.h"

#include <cstdlib>
#include <cstring>
#include <limits>

namespace {

// Deepest nesting pv_copy accepts: the top value is at depth 0, so an array with 65 enclosing
// arrays is refused with -1.
constexpr int kMaxDepth = 64;

PvVariant plain(int32_t type) {
    PvVariant v;
    // Zeroes the whole union, padding included, so no stray bytes are handed across and every
    // unused field reads as zero.
    std::memset(&v, 0, sizeof v);
    v.type = type;
    return v;
}

int copyAt(PvVariant* dst, const PvVariant* src, int depth);

// Copies src's bounds into a fresh array, then each element one level deeper; on any failure dst
// is freed, which releases the elements already copied while the rest are still empty zeroed
// slots.
int copyArray(PvVariant* dst, const PvVariant* src, int depth) {
    if (depth > kMaxDepth) {
        return -1;
    }
    if (pv_make_array(dst, src->v.array.lower, src->v.array.upper) != 0) {
        return -1;
    }
    const int32_t count = pv_array_count(src);
    // A nonempty array without storage is malformed input and is refused rather than read.
    if (count > 0 && src->v.array.items == nullptr) {
        pv_free(dst);
        return -1;
    }
    for (int32_t i = 0; i < count; ++i) {
        if (copyAt(&dst->v.array.items[i], &src->v.array.items[i], depth + 1) != 0) {
            pv_free(dst);
            return -1;
        }
    }
    return 0;
}

// Empties dst before anything else so every failure path, the null source included, leaves it
// empty as pv_copy promises; plain types are copied by value, owning types go through the makers,
// unknown tags fail.
int copyAt(PvVariant* dst, const PvVariant* src, int depth) {
    *dst = pv_empty();
    if (src == nullptr) {
        return -1;
    }
    switch (src->type) {
    case PV_TEXT:
        return pv_make_text(dst, src->v.text.units, src->v.text.length);
    case PV_BYTES:
        return pv_make_bytes(dst, src->v.bytes.data, src->v.bytes.size);
    case PV_ARRAY:
        return copyArray(dst, src, depth);
    case PV_EMPTY:
    case PV_NULL:
    case PV_INT32:
    case PV_INT64:
    case PV_DOUBLE:
    case PV_CURRENCY:
    case PV_BOOL:
        *dst = *src;
        return 0;
    default:
        return -1;
    }
}

} // namespace

extern "C" {

PvVariant pv_empty(void) {
    return plain(PV_EMPTY);
}
PvVariant pv_null(void) {
    return plain(PV_NULL);
}

PvVariant pv_int32(int32_t value) {
    PvVariant v = plain(PV_INT32);
    v.v.int32 = value;
    return v;
}

PvVariant pv_int64(int64_t value) {
    PvVariant v = plain(PV_INT64);
    v.v.int64 = value;
    return v;
}

PvVariant pv_double(double value) {
    PvVariant v = plain(PV_DOUBLE);
    v.v.dbl = value;
    return v;
}

PvVariant pv_currency(int64_t tenThousandths) {
    PvVariant v = plain(PV_CURRENCY);
    v.v.currency = tenThousandths;
    return v;
}

PvVariant pv_bool(int value) {
    PvVariant v = plain(PV_BOOL);
    // Any nonzero input becomes 1, so two true values always compare equal.
    v.v.boolean = value ? 1 : 0;
    return v;
}

int pv_make_text(PvVariant* out, const uint16_t* units, int32_t length) {
    *out = pv_empty();
    if (length < 0 || (length > 0 && units == nullptr)) {
        return -1;
    }
    // One spare unit so that an empty text still owns a buffer.
    auto* copy = static_cast<uint16_t*>(std::malloc((static_cast<size_t>(length) + 1) * 2));
    if (copy == nullptr) {
        return -1;
    }
    if (length > 0) {
        std::memcpy(copy, units, static_cast<size_t>(length) * 2);
    }
    // Writes a terminating zero after the counted units; length still counts only the units
    // themselves.
    copy[length] = 0;
    out->type = PV_TEXT;
    out->v.text.units = copy;
    out->v.text.length = length;
    return 0;
}

// A size of SIZE_MAX or more is refused because the buffer takes size + 1 bytes, which would
// otherwise wrap to a zero-byte request.
int pv_make_bytes(PvVariant* out, const uint8_t* data, int64_t size) {
    *out = pv_empty();
    if (size < 0 || (size > 0 && data == nullptr) ||
        static_cast<uint64_t>(size) >= std::numeric_limits<size_t>::max()) {
        return -1;
    }
    auto* copy = static_cast<uint8_t*>(std::malloc(static_cast<size_t>(size) + 1));
    if (copy == nullptr) {
        return -1;
    }
    if (size > 0) {
        std::memcpy(copy, data, static_cast<size_t>(size));
    }
    out->type = PV_BYTES;
    out->v.bytes.data = copy;
    out->v.bytes.size = size;
    return 0;
}

int pv_make_array(PvVariant* out, int32_t lower, int32_t upper) {
    *out = pv_empty();
    // Counted in 64 bits so extreme bounds cannot overflow: lower 1 and upper 3 give 3 elements,
    // lower 1 and upper 0 give 0 and no storage, and upper below lower - 1 fails.
    const int64_t count = static_cast<int64_t>(upper) - lower + 1;
    if (count < 0) {
        return -1;
    }
    PvVariant* items = nullptr;
    if (count > 0) {
        // calloc zeroes the elements, and a zeroed value has type PV_EMPTY, so every element
        // starts empty.
        items = static_cast<PvVariant*>(std::calloc(static_cast<size_t>(count), sizeof(PvVariant)));
        if (items == nullptr) {
            return -1;
        }
    }
    out->type = PV_ARRAY;
    out->v.array.items = items;
    out->v.array.lower = lower;
    out->v.array.upper = upper;
    return 0;
}

int32_t pv_array_count(const PvVariant* value) {
    if (value == nullptr || value->type != PV_ARRAY) {
        return 0;
    }
    // Same 64-bit count as pv_make_array, clamped to 0 for any bound pair that would give less.
    const int64_t count = static_cast<int64_t>(value->v.array.upper) - value->v.array.lower + 1;
    return count > 0 ? static_cast<int32_t>(count) : 0;
}

PvVariant* pv_array_at(const PvVariant* value, int32_t index) {
    if (value == nullptr || value->type != PV_ARRAY || index < value->v.array.lower ||
        index > value->v.array.upper || value->v.array.items == nullptr) {
        return nullptr;
    }
    // Offsets from lower: with lower 1, index 3 addresses items[2].
    return &value->v.array.items[static_cast<int64_t>(index) - value->v.array.lower];
}

int pv_copy(PvVariant* dst, const PvVariant* src) {
    return copyAt(dst, src, 0);
}

void pv_free(PvVariant* value) {
    if (value == nullptr) {
        return;
    }
    switch (value->type) {
    case PV_TEXT:
        std::free(value->v.text.units);
        break;
    case PV_BYTES:
        std::free(value->v.bytes.data);
        break;
    case PV_ARRAY: {
        const int32_t count = pv_array_count(value);
        if (value->v.array.items != nullptr) {
            // Elements are freed first, recursing into nested arrays, before their storage goes.
            for (int32_t i = 0; i < count; ++i) {
                pv_free(&value->v.array.items[i]);
            }
        }
        std::free(value->v.array.items);
        break;
    }
    // Plain values own nothing; the reset below still empties them.
    default:
        break;
    }
    *value = pv_empty();
}

} // extern "C"
