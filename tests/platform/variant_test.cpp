/*
 * Tests the pv_ functions on PvVariant and the Variant wrapper around them. It covers deep copies,
 * inclusive array bounds and text and byte edge cases. It also checks conversions that throw
 * Exception on a wrong type or range.
 */
#include "platform/exception.h"
#include "platform/variant.h"
#include "platform/variantvalue.h"

#include <gtest/gtest.h>

using namespace plat;

TEST(Variant, DeepCopyOwnsItsOwnMemory) {
    Variant list = Variant::array(1, 2);
    Variant pair = Variant::array(1, 2);
    pair.setAt(1, Variant::fromText(QStringLiteral("条码打印")));
    pair.setAt(2, Variant::fromBytes(QByteArray("\x00\x01\x02", 3)));
    list.setAt(1, pair);

    PvVariant copy;
    // pv_copy copies the nested array together with its text and bytes.
    ASSERT_EQ(pv_copy(&copy, &list.raw()), 0);
    list = Variant(); // the original is gone; the copy must stand alone

    ASSERT_EQ(copy.type, PV_ARRAY);
    EXPECT_EQ(pv_array_count(&copy), 2);
    const PvVariant* first = pv_array_at(&copy, 1);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(variantText(*pv_array_at(first, 1)), QStringLiteral("条码打印"));
    EXPECT_EQ(variantBytes(*pv_array_at(first, 2)), QByteArray("\x00\x01\x02", 3));
    EXPECT_EQ(pv_array_at(&copy, 2)->type, PV_EMPTY);
    pv_free(&copy);
    EXPECT_EQ(copy.type, PV_EMPTY);
}

TEST(Variant, ArrayBounds) {
    PvVariant empty;
    ASSERT_EQ(pv_make_array(&empty, 1, 0), 0); // bounds 1 to 0: no elements
    EXPECT_EQ(pv_array_count(&empty), 0);
    EXPECT_EQ(pv_array_at(&empty, 1), nullptr);
    pv_free(&empty);

    PvVariant shifted;
    // Bounds are inclusive, so the count is high - low + 1: -3 to 3 gives 7, and indexes outside
    // the bounds give null.
    ASSERT_EQ(pv_make_array(&shifted, -3, 3), 0);
    EXPECT_EQ(pv_array_count(&shifted), 7);
    EXPECT_NE(pv_array_at(&shifted, -3), nullptr);
    EXPECT_NE(pv_array_at(&shifted, 3), nullptr);
    EXPECT_EQ(pv_array_at(&shifted, 4), nullptr);
    EXPECT_EQ(pv_array_at(&shifted, -4), nullptr);
    pv_free(&shifted);

    PvVariant bad;
    // A high bound below low - 1 is refused and leaves the variant empty.
    EXPECT_EQ(pv_make_array(&bad, 5, 3), -1);
    EXPECT_EQ(bad.type, PV_EMPTY);

    PvVariant notArray = pv_int32(7);
    EXPECT_EQ(pv_array_at(&notArray, 0), nullptr);
    EXPECT_EQ(pv_array_count(&notArray), 0);
}

TEST(Variant, TextAndBytesEdgeCases) {
    Variant emptyText = Variant::fromText(QString());
    EXPECT_EQ(emptyText.type(), PV_TEXT);
    EXPECT_EQ(variantText(emptyText.raw()), QString());

    // A character outside the basic plane, held as a surrogate pair in QString, must survive the
    // round trip.
    const QString supplementary = QString::fromUcs4(U"𠀀a");
    EXPECT_EQ(variantText(Variant::fromText(supplementary).raw()), supplementary);

    PvVariant bad;
    // A null pointer with a non-zero or negative length is refused.
    EXPECT_EQ(pv_make_text(&bad, nullptr, 3), -1);
    EXPECT_EQ(pv_make_bytes(&bad, nullptr, 1), -1);
    EXPECT_EQ(pv_make_text(&bad, nullptr, -1), -1);

    EXPECT_THROW(variantText(pv_int32(1)), Exception);
    EXPECT_THROW(variantBytes(Variant::fromText(QStringLiteral("x")).raw()), Exception);
    // An int64 within the int32 range converts; one beyond it throws.
    EXPECT_EQ(variantInt32(pv_int64(-5)), -5);
    EXPECT_THROW(variantInt32(pv_int64(int64_t{1} << 40)), Exception);
}

TEST(Variant, SetAtOutsideBoundsFails) {
    Variant list = Variant::array(1, 1);
    EXPECT_THROW(list.setAt(2, Variant::fromInt32(1)), Exception);
    EXPECT_THROW(Variant().setAt(1, Variant::fromInt32(1)), Exception);
}
