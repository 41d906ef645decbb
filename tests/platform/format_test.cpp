/*
 * Checks plat::format, a printf-style formatter over a list of FormatArg values. One test pairs
 * formats with the exact text each must give. The other lists format and argument pairs that must
 * each throw plat::Exception with one fixed message naming the format.
 */
#include "platform/exception.h"
#include "platform/format.h"

#include <gtest/gtest.h>

using plat::format;

// Every result is built while the array is initialised, so a throw from any case ends the test
// before any comparison runs.
TEST(Format, FillsPlaceholders) {
    struct Case {
        QString result;
        QString expected;
    };
    // Worked values: %.3d pads -7 to three digits after the sign, giving -007. %x of -1 gives
    // eight digits as an int but sixteen as a long long. %1:s and %0:s pick arguments by index,
    // and the plain %s after them takes the argument after the last index used, so the result is b
    // a b. %6s counts each Chinese character as one when padding.
    const Case cases[] = {
        {format(QStringLiteral("清理[%d]天以前的日志成功,共[%d]个文件"), {7, 0}),
         QStringLiteral("清理[7]天以前的日志成功,共[0]个文件")},
        {format(QStringLiteral("%s%s-%s.log"), {QStringLiteral("/l/"), "Main", "20200408"}),
         QStringLiteral("/l/Main-20200408.log")},
        // An argument's own percent signs are not read as placeholders.
        {format(QStringLiteral("[%s] 100%%"), {QStringLiteral("%d%s")}),
         QStringLiteral("[%d%s] 100%")},
        {format(QStringLiteral("%5d|%-5d|%.3d|%d"), {42, 42, -7, -2147483647LL - 1}),
         QStringLiteral("   42|42   |-007|-2147483648")},
        {format(QStringLiteral("%x %x %x %u"), {255, -1, -1LL, 4000000000u}),
         QStringLiteral("FF FFFFFFFF FFFFFFFFFFFFFFFF 4000000000")},
        {format(QStringLiteral("%1:s %0:s %s"), {"a", "b"}), QStringLiteral("b a b")},
        {format(QStringLiteral("%.2s|%6s"), {"abc", "中文"}), QStringLiteral("ab|    中文")},
        {format(QStringLiteral("%f %.1f %g"), {2.5, 0.26, 0.5}), QStringLiteral("2.50 0.3 0.5")},
        {format(QStringLiteral("no placeholders"), {}), QStringLiteral("no placeholders")},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.result, c.expected);
    }
}

TEST(Format, RefusesBadPlaceholdersAndArguments) {
    // The lambda returns true only for a plat::Exception with exactly this message. No throw gives
    // false, and any other exception type leaves the lambda and fails the test.
    const auto fails = [](const QString& text, std::initializer_list<plat::FormatArg> args) {
        try {
            format(text, args);
        } catch (const plat::Exception& e) {
            return e.message() == QStringLiteral("格式[%1]无效或与参数不符").arg(text);
        }
        return false;
    };
    EXPECT_TRUE(fails(QStringLiteral("%d"), {}));           // missing argument
    EXPECT_TRUE(fails(QStringLiteral("%s %s"), {"a"}));     // one too few
    EXPECT_TRUE(fails(QStringLiteral("%d"), {"text"}));     // text for a number
    EXPECT_TRUE(fails(QStringLiteral("%s"), {1}));          // number for a text
    EXPECT_TRUE(fails(QStringLiteral("%f"), {1}));          // whole number for a float
    EXPECT_TRUE(fails(QStringLiteral("%q"), {1}));          // unknown type
    EXPECT_TRUE(fails(QStringLiteral("50%"), {}));          // cut off
    EXPECT_TRUE(fails(QStringLiteral("%.s"), {"a"}));       // precision without digits
    EXPECT_TRUE(fails(QStringLiteral("%2:s"), {"a", "b"})); // index past the arguments
    // A width too large for an integer is refused.
    EXPECT_TRUE(fails(QStringLiteral("%99999999999d"), {1}));
}
