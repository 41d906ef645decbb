/*
 * The value type that crosses between the program and the print library.
 *
 * A tagged value passed by value through the library's exports. Whoever
 * receives a value deep-copies it with pv_copy and frees only its own copies
 * with pv_free; the sender keeps and frees its own.
 */
#ifndef QUENBY_PLATFORM_VARIANT_H
#define QUENBY_PLATFORM_VARIANT_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef enum PvType {
    PV_EMPTY = 0,
    PV_NULL = 1,
    PV_INT32 = 2,
    PV_INT64 = 3,
    PV_DOUBLE = 4,
    PV_CURRENCY = 5, /* signed count of ten-thousandths */
    PV_BOOL = 6,
    PV_TEXT = 7,  /* UTF-16 code units, not terminated */
    PV_ARRAY = 8, /* values indexed from lower to upper */
    PV_BYTES = 9
} PvType;

typedef struct PvVariant PvVariant;

struct PvVariant {
    int32_t type;
    union {
        int32_t int32;
        int64_t int64;
        double dbl;
        int64_t currency;
        int32_t boolean;
        struct {
            uint16_t* units;
            int32_t length;
        } text;
        struct {
            PvVariant* items;
            int32_t lower;
            int32_t upper;
        } array;
        struct {
            uint8_t* data;
            int64_t size;
        } bytes;
    } v;
};

/* Plain values need no memory and are never freed. */
PvVariant pv_empty(void);
PvVariant pv_null(void);
PvVariant pv_int32(int32_t value);
PvVariant pv_int64(int64_t value);
PvVariant pv_double(double value);
PvVariant pv_currency(int64_t tenThousandths);
PvVariant pv_bool(int value);

/* The makers below allocate; they return 0 on success and -1 when the
 * arguments are invalid or memory runs out, leaving *out empty. */
int pv_make_text(PvVariant* out, const uint16_t* units, int32_t length);
int pv_make_bytes(PvVariant* out, const uint8_t* data, int64_t size);
/* An array of (upper - lower + 1) empty elements; upper = lower - 1 is an
 * array without elements. */
int pv_make_array(PvVariant* out, int32_t lower, int32_t upper);

/* Number of elements of an array value, 0 for any other value. */
int32_t pv_array_count(const PvVariant* value);
/* The element at index (between lower and upper), or NULL when the value is
 * not an array or the index lies outside its bounds. */
PvVariant* pv_array_at(const PvVariant* value, int32_t index);

/* Deep copy of src into *dst (which is overwritten, not freed). Returns 0, or
 * -1 with *dst empty when memory runs out or src is malformed. */
int pv_copy(PvVariant* dst, const PvVariant* src);
/* Frees what the value owns, elements included, and leaves it empty. */
void pv_free(PvVariant* value);

#ifdef __cplusplus
}
#endif

#endif
