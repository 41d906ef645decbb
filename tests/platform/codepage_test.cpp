/*
 * Tests the GB18030 helpers: toGb18030 and fromGb18030 convert between QString and GB18030 bytes,
 * gb18030Size counts a text's encoded bytes, and cutToGb18030Bytes shortens a text to a byte
 * budget without splitting a character. Bytes that form no character decode to U+FFFD rather than
 * failing.
 */
#include "platform/codepage.h"

#include <gtest/gtest.h>

using namespace plat;

TEST(CodePage, Gb18030RoundTrip) {
    const QString text = QStringLiteral("宫保鸡丁 Kung Pao €") + QString::fromUcs4(U"𠀀");
    const QByteArray bytes = toGb18030(text);
    EXPECT_EQ(bytes.left(4), QByteArray("\xB9\xAC\xB1\xA3"));
    EXPECT_EQ(fromGb18030(bytes), text);
    // A Chinese character takes two bytes and an ASCII letter one, so "中a" is 3.
    EXPECT_EQ(gb18030Size(QStringLiteral("中a")), 3);

    // A character cut off at the end is kept as U+FFFD, as bytes that are
    // no character anywhere else are.
    const QString replaced(QChar::ReplacementCharacter);
    EXPECT_EQ(fromGb18030("ab\x81"), QStringLiteral("ab") + replaced);
    // The lead byte that cannot be completed becomes a single U+FFFD, and decoding resumes at the
    // next byte, which is why the 0 survives.
    EXPECT_EQ(fromGb18030("\x81\x30\x81"), replaced + QStringLiteral("0") + replaced);
    EXPECT_EQ(fromGb18030("\x81 ab"), replaced + QStringLiteral(" ab"));
    EXPECT_EQ(fromGb18030("ab\n"), QStringLiteral("ab\n"));
}

TEST(CodePage, CutNeverSplitsACharacter) {
    const QString supplementary = QString::fromUcs4(U"𠀀"); // four bytes in GB18030
    struct Case {
        QString text;
        qsizetype max;
        QString expected;
    };
    const Case cases[] = {
        {QStringLiteral("abc"), 3, QStringLiteral("abc")},
        {QStringLiteral("abc"), 2, QStringLiteral("ab")},
        {QStringLiteral("中文"), 3, QStringLiteral("中")}, // the second character would need 4
        {QStringLiteral("中文"), 4, QStringLiteral("中文")},
        {QStringLiteral("a中"), 2, QStringLiteral("a")},
        {QStringLiteral("a") + supplementary, 4, QStringLiteral("a")},
        {QStringLiteral("a") + supplementary, 5, QStringLiteral("a") + supplementary},
        {QStringLiteral("abc"), 0, QString()},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(cutToGb18030Bytes(c.text, c.max), c.expected)
            << c.text.toStdString() << " " << c.max;
    }

    const QString longName = QString(150, QChar(0x5BAB)); // 300 bytes
    const QString cut = cutToGb18030Bytes(longName, 200);
    // 150 two-byte characters make 300 bytes, and a 200-byte budget keeps 100 of them.
    EXPECT_EQ(cut.size(), 100);
    EXPECT_EQ(gb18030Size(cut), 200);
    // With a one-byte a in front, 1 + 2 × 99 = 199 bytes fit, while one more character would need
    // 201, so the cut ends one byte short of the budget.
    EXPECT_EQ(gb18030Size(cutToGb18030Bytes(QStringLiteral("a") + longName, 200)), 199);
}
