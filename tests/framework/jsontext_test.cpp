/*
 * Tests the JSON text reader and writer end to end. Documents are loaded from strings or files,
 * then checked through compact ToString, formatted SaveToFile output, GetValue of containers,
 * number and date-time text, escapes, the reader's lenient extensions, its error messages, the
 * nesting limit, encoding detection on load and the bytes written on save. Each check builds a
 * fresh document, except where reuse after a failure is itself tested. The helpers build a loaded
 * document, the expected reader message and raw file bytes, so each test compares exact text.
 */
#include "framework/json.h"
#include "framework/jsontext.h"
#include "messageof.h"

#include "platform/codepage.h"
#include "platform/exception.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <limits>
#include <random>
#include <string>

using testsupport::messageOf;

namespace {

const QString kNotJson = QStringLiteral("当前内容不是有效的JSON字符串。");

// Load errors are thrown out of here rather than caught, so tests can wrap the call in messageOf
// and compare the whole message.
std::unique_ptr<TJSON> parsed(const QString& text) {
    auto json = JSONCreate(false);
    json->LoadFromString(text);
    return json;
}

// Layout of a reader error: position as line then column, a colon, the reason, a space, CRLF, then
// the offending line's text; e.g. readerError(1, 4, kNotJson, "[1 2]") for the case where the 2
// stands where a comma was needed.
QString readerError(int line, int column, const QString& reason, const QString& lineText) {
    return QStringLiteral("第%1行第%2列:%3 \r\n行:%4").arg(line).arg(column).arg(reason, lineText);
}

QByteArray fileBytes(const QString& path) {
    QFile file(path);
    // EXPECT rather than ASSERT because gtest's ASSERT macros only work in functions returning
    // void; a failed open then yields empty bytes and the caller's comparison fails instead.
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
    return file.readAll();
}

void writeBytes(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    // Truncate matters because the same path is rewritten with shorter content in later cases, and
    // stale trailing bytes would change what is read.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
    ASSERT_EQ(file.write(bytes), bytes.size());
}

} // namespace

// Each case fixes three texts: compact ToString, the formatted body that SaveToFile writes after
// the mark, and GetValue of the same tree held as a member. Formatting indents two spaces per
// level with CRLF, writes an empty object as braces around a blank line, and keeps an array of
// scalars on one line.
TEST(JsonText, CompactAndFormattedLayouts) {
    struct Case {
        const char* input;
        const char* compact;
        const char* formatted;
    };
    const Case cases[] = {
        {"[]", "[]", "[]"},
        {"{}", "{}", "{\r\n\r\n}"},
        {R"({"a":1,"b":[1,2]})", R"({"a":1,"b":[1,2]})", "{\r\n  \"a\":1,\r\n  \"b\":[1,2]\r\n}"},
        // The print list file with two rows.
        {R"([{"itemId":7,"printCount":2},{"itemId":9,"printCount":1}])",
         R"([{"itemId":7,"printCount":2},{"itemId":9,"printCount":1}])",
         "[\r\n  {\r\n    \"itemId\":7,\r\n    \"printCount\":2\r\n  },\r\n  {\r\n"
         "    \"itemId\":9,\r\n    \"printCount\":1\r\n  }\r\n]"},
        // Arrays and objects inside an array start on a line of their own,
        // single values stay where they are.
        {R"([[1,2],{"a":1}])", R"([[1,2],{"a":1}])",
         "[\r\n  [1,2],\r\n  {\r\n    \"a\":1\r\n  }\r\n]"},
        {R"([1,{"a":1}])", R"([1,{"a":1}])", "[1,\r\n  {\r\n    \"a\":1\r\n  }\r\n]"},
        {R"([{"a":1},2])", R"([{"a":1},2])", "[\r\n  {\r\n    \"a\":1\r\n  },2\r\n]"},
        {R"({"o":{},"e":[],"n":null})", R"({"o":{},"e":[],"n":null})",
         "{\r\n  \"o\":{\r\n\r\n  },\r\n  \"e\":[],\r\n  \"n\":null\r\n}"},
        {R"({"o":{"p":{"q":[true,false]}}})", R"({"o":{"p":{"q":[true,false]}}})",
         "{\r\n  \"o\":{\r\n    \"p\":{\r\n      \"q\":[true,false]\r\n    }\r\n  }\r\n}"},
    };
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("layout.json"));
    for (const Case& c : cases) {
        const auto json = parsed(QString::fromUtf8(c.input));
        EXPECT_EQ(json->ToString(), QString::fromUtf8(c.compact)) << c.input;
        json->SaveToFile(path);
        EXPECT_EQ(fileBytes(path), QByteArray("\xEF\xBB\xBF") + c.formatted) << c.input;
        // The formatted text is what GetValue gives for an array or object.
        const auto holder = JSONCreate(false);
        holder->Add(QStringLiteral("v"), json->Clone());
        QString text;
        // GetValue into a QString on an array or object member gives the formatted text, so it
        // must match the saved file body byte for byte.
        ASSERT_TRUE(holder->GetValue(QStringLiteral("v"), text));
        EXPECT_EQ(text, QString::fromUtf8(c.formatted)) << c.input;
    }
}

// Plain notation is used for decimal exponents from -4 to 14 and E notation otherwise, with
// trailing zeros dropped; 999999999999999.9 rounds at 15 digits to 1.00000000000000E15 and so
// prints as 1E15, while negative zero prints as 0.
TEST(JsonText, FloatTextHasFifteenSignificantDigits) {
    struct Case {
        long double value;
        const char* text;
    };
    const Case cases[] = {
        {1234567.5L, "1234567.5"},
        {0.1L + 0.2L, "0.3"},
        {1e15L, "1E15"},
        {999999999999999.9L, "1E15"}, // rounded up to 16 digits' worth
        {123456789012345.0L, "123456789012345"},
        {2.0L, "2"},
        {12.5L, "12.5"},
        {0.0001L, "0.0001"},
        {0.00001L, "1E-5"},
        {-0.0000025L, "-2.5E-6"},
        {1.0L / 3, "0.333333333333333"},
        {-2.0L / 3, "-0.666666666666667"},
        {1.23456e-8L, "1.23456E-8"},
        {1e100L, "1E100"},
        {120.0L, "120"},
        {0.0L, "0"},
        {-0.0L, "0"},
    };
    for (const Case& c : cases) {
        const auto json = JSONCreate(true);
        // A root created with true is an array, so the name is dropped and only the value appears
        // inside brackets.
        json->Add(QStringLiteral("x"), c.value);
        EXPECT_EQ(json->ToString(), QStringLiteral("[%1]").arg(QLatin1StringView(c.text)))
            << c.text;
    }
}

TEST(JsonText, FloatTextIsExactlyRounded) {
    // Values from every magnitude, and values right beside a midpoint between
    // two 15-digit decimals (16 digits ending in 5), must give the digits of
    // the exactly rounded value.
    std::mt19937_64 random(20240601);
    std::uniform_int_distribution<int64_t> fifteen(100000000000000, 999999999999999);
    std::uniform_int_distribution<int> power(-40, 40);
    std::uniform_real_distribution<double> unit(1, 10);
    for (int i = 0; i < 20000; ++i) {
        // Fifteen random digits, then a 5, then an exponent: a decimal sitting on the tie between
        // two 15-digit neighbours, which as a long double lands just to one side, so only exact
        // rounding of the binary value picks the right neighbour.
        const std::string midpoint =
            std::to_string(fifteen(random)) + "5e" + std::to_string(power(random));
        long double values[2] = {unit(random) * std::pow(10.0L, power(random)), 0};
        std::from_chars(midpoint.data(), midpoint.data() + midpoint.size(), values[1]);
        for (const long double value : values) {
            char exact[64];
            // Scientific form with precision 14 gives 15 significant digits, rounded exactly by
            // to_chars; values rather than texts are compared because floatText may choose plain
            // notation.
            const auto end = std::to_chars(exact, exact + sizeof exact, value,
                                           std::chars_format::scientific, 14);
            long double expected = 0;
            std::from_chars(exact, end.ptr, expected);
            const std::string text = jsontext::floatText(value).toStdString();
            long double written = 0;
            std::from_chars(text.data(), text.data() + text.size(), written);
            ASSERT_EQ(written, expected) << text << " " << exact;
        }
    }
}

// Values count days from 1899-12-30 with the fraction as time of day. A zero fraction gives the
// date only, a zero whole part with a fraction gives the time only, and both give date, T and time
// to milliseconds. For -1.25 the whole part -1 gives 1899-12-29 and the .25 gives 06:00.
TEST(JsonText, DateTimeText) {
    const double day = 43929; // 2020-04-08
    // 7:24:08 is 26648 seconds, divided by 86400 seconds per day.
    const double time = (7 * 3600 + 24 * 60 + 8) / 86400.0;
    struct Case {
        double value;
        const char* text;
    };
    const Case cases[] = {
        {day, "2020-04-08"},
        {day + time, "2020-04-08T07:24:08.000"},
        {day + time + 0.123 / 86400, "2020-04-08T07:24:08.123"},
        {time, "07:24:08.000"},
        {0, "1899-12-30"},
        {-1.25, "1899-12-29T06:00:00.000"},
        {2958465.5, "9999-12-31T12:00:00.000"},
        {-693593, "0001-01-01"},
    };
    for (const Case& c : cases) {
        const auto json = parsed(QStringLiteral("{\"d\":0}"));
        json->SetValue(QStringLiteral("d"), TDateTime{c.value});
        EXPECT_EQ(json->ToString(),
                  QStringLiteral("{\"d\":\"%1\"}").arg(QLatin1StringView(c.text)));

        // The text reads back as a string whose date-time conversion gives
        // the same value to the millisecond.
        const auto reread = parsed(json->ToString());
        // The date-time is written as a JSON string, so it reads back typed as a string and
        // GetValue converts it; the tolerance is half a millisecond in days.
        EXPECT_EQ(reread->ItemByIndex(0)->ItemType(), jtString);
        TDateTime back;
        ASSERT_TRUE(reread->GetValue(QStringLiteral("d"), back));
        EXPECT_NEAR(back.value, c.value, 0.0005 / 86400) << c.text;
    }
}

TEST(JsonText, EscapesAndRoundTrip) {
    const QString text = QStringLiteral("\"\\\t") + QChar(0x0001) + QStringLiteral("中") +
                         QChar(0x08) + QChar(0x0C) + QChar(0x0A) + QChar(0x0D) + QChar(0x1B) +
                         QChar(0x00) + QStringLiteral("/") + QChar(0x7F) +
                         QString::fromUcs4(U"\U0001F600");
    const auto json = JSONCreate(false);
    json->Add(text, text);
    const QString escaped = QStringLiteral("\\\"\\\\\\t\\u0001中\\b\\f\\n\\r\\u001B\\u0000/") +
                            QChar(0x7F) + QString::fromUcs4(U"\U0001F600");
    EXPECT_EQ(json->ToString(), QStringLiteral("{\"%1\":\"%1\"}").arg(escaped));

    const auto back = parsed(json->ToString());
    QString value;
    ASSERT_TRUE(back->GetValue(text, value));
    EXPECT_EQ(value, text);
    EXPECT_EQ(back->ItemByIndex(0)->ItemName(), text);
}

TEST(JsonText, ReaderAcceptsItsExtensions) {
    struct Case {
        const char* input;
        const char* compact;
    };
    const Case cases[] = {
        {"[1,2,]", "[1,2]"},
        {"[1] and then some words", "[1]"},
        {"  // a comment\r\n[1, /* two */ 2 // end\n]", "[1,2]"},
        {"{'a':'it''s', \"b\":\"say \"\"hi\"\"\"}", R"({"a":"it's","b":"say \"hi\""})"},
        {"{name : 1, other name\t:2}", R"({"name":1,"other name":2})"},
        {"[TRUE,False,NULL]", "[true,false,null]"},
        {"[+1,-0,5.0,1e2,1.5e1,-2.5,0x1F,$ff,&10,-0x10]", "[1,0,5,100,15,-2.5,31,255,16,-16]"},
        {"[9223372036854775807,-9223372036854775808,9223372036854775808]",
         "[9223372036854775807,-9223372036854775808,9.22337203685478E18]"},
        {"[0xFFFFFFFFFFFFFFFF]", "[1.84467440737096E19]"},
        {"[1.0000000000000000000001]", "[1]"},
        {"[[1][2]{\"a\":1}{\"b\":2}]", R"([[1],[2],{"a":1},{"b":2}])"},
        {"{\"a\":[1]\"b\":{}}", R"({"a":[1],"b":{}})"},
        {"[\"\\'\\/\\q\\u4E2d\\\\\"]", "[\"'/q中\\\\\"]"},
        {"\xE3\x80\x80[1\xE3\x80\x80,2]", "[1,2]"},
        {"{\"a\":1,\"a\":2}", R"({"a":1,"a":2})"},
        {"{:1}", R"({"":1})"},
    };
    for (const Case& c : cases) {
        std::unique_ptr<TJSON> json;
        ASSERT_NO_THROW(json = parsed(QString::fromUtf8(c.input))) << c.input;
        EXPECT_EQ(json->ToString(), QString::fromUtf8(c.compact)) << c.input;
    }

    // A whole number reads as an integer even when written as a float.
    const auto json = parsed(QStringLiteral("[5.0, 5.5, \"2020-04-08\"]"));
    EXPECT_EQ(json->ItemByIndex(0)->ItemType(), jtInteger);
    EXPECT_EQ(json->ItemByIndex(1)->ItemType(), jtFloat);
    EXPECT_EQ(json->ItemByIndex(2)->ItemType(), jtString);
}

TEST(JsonText, ReaderErrorsNameTheirPlace) {
    const QString endChar = QStringLiteral("当前位置需要Json结束字符\",]}\"。");
    const QString nameEnd = QStringLiteral("Json名称未正确结束。");
    const QString comment = QStringLiteral(
        "严格模式下不支持注释，要解析包括注释的JSON内容，请将StrictJson变量设置为False。");
    struct Case {
        QString input;
        int line;
        int column;
        QString reason;
        QString lineText;
    };
    const Case cases[] = {
        {QString(), 1, 1, kNotJson, QString()},
        {QStringLiteral("123"), 1, 1, kNotJson, QStringLiteral("123")},
        {QStringLiteral("  \"text\""), 1, 3, kNotJson, QStringLiteral("  \"text\"")},
        {QStringLiteral("[1 2]"), 1, 4, kNotJson, QStringLiteral("[1 2]")},
        {QStringLiteral("[1.]"), 1, 3, kNotJson, QStringLiteral("[1.]")},
        {QStringLiteral("[01]"), 1, 3, kNotJson, QStringLiteral("[01]")},
        {QStringLiteral("[1e99999]"), 1, 2, kNotJson, QStringLiteral("[1e99999]")},
        {QStringLiteral("[\"a\" 1]"), 1, 6, endChar, QStringLiteral("[\"a\" 1]")},
        {QStringLiteral("[true x]"), 1, 7, endChar, QStringLiteral("[true x]")},
        {QStringLiteral("[truex]"), 1, 2, kNotJson, QStringLiteral("[truex]")},
        {QStringLiteral("[yes]"), 1, 2, kNotJson, QStringLiteral("[yes]")},
        {QStringLiteral("[,1]"), 1, 2, kNotJson, QStringLiteral("[,1]")},
        {QStringLiteral("[1}"), 1, 3, kNotJson, QStringLiteral("[1}")},
        {QStringLiteral("{\"a\" 1}"), 1, 6, nameEnd, QStringLiteral("{\"a\" 1}")},
        {QStringLiteral("{a,b:1}"), 1, 3, nameEnd, QStringLiteral("{a,b:1}")},
        {QStringLiteral("{\"a:1}"), 1, 2, QStringLiteral("项目名称未找到。"),
         QStringLiteral("{\"a:1}")},
        {QStringLiteral("[\"abc"), 1, 2, kNotJson, QStringLiteral("[\"abc")},
        {QStringLiteral("[1, /x]"), 1, 5, comment, QStringLiteral("[1, /x]")},
        {QStringLiteral("[\"\\u12G4\"]"), 1, 5,
         QStringLiteral("当前位置应该是 \"0-9A-Fa-f\" ，而不是 \"12G4\"。"),
         QStringLiteral("[\"\\u12G4\"]")},
        {QStringLiteral("[\"\\u1"), 1, 5,
         QStringLiteral("当前位置应该是 \"0-9A-Fa-f\" ，而不是 \"1\"。"),
         QStringLiteral("[\"\\u1")},
        {QStringLiteral("[1,\r\n2"), 2, 2, kNotJson, QStringLiteral("2")},
        {QStringLiteral("{\n  \"a\": 1,\r\n  \"b\": tru\r\n}"), 3, 8, kNotJson,
         QStringLiteral("  \"b\": tru")},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(messageOf([&] { parsed(c.input); }),
                  readerError(c.line, c.column, c.reason, c.lineText))
            << c.input.toStdString();
        const auto json = JSONCreate(false);
        EXPECT_FALSE(json->TryParse(c.input)) << c.input.toStdString();
    }

    // The line shown is cut to 1024 characters, the last three being "...".
    const QString longLine =
        QStringLiteral("[") + QString(2000, QLatin1Char('1')) + QStringLiteral(" x]");
    EXPECT_EQ(messageOf([&] { parsed(longLine); }),
              readerError(1, 2003, kNotJson, longLine.left(1021) + QStringLiteral("...")));
}

// 100000 levels would overflow a recursive reader's stack; the reader stops at the 1001st bracket,
// column 1001, with a depth error.
TEST(JsonText, DeepNestingIsRefusedNotOverflowed) {
    const int levels = 100000;
    const QString deep = QString(levels, QLatin1Char('[')) + QString(levels, QLatin1Char(']'));
    const QString message = messageOf([&] { parsed(deep); });
    EXPECT_TRUE(message.startsWith(QStringLiteral("第1行第1001列:JSON的嵌套层数超过1000层。")))
        << message.left(100).toStdString();
    const auto json = JSONCreate(false);
    EXPECT_FALSE(json->TryParse(deep));

    // Up to the limit nothing is refused.
    const QString limit = QString(1000, QLatin1Char('[')) + QString(1000, QLatin1Char(']'));
    // The same document that just failed is reused, showing a refused parse leaves it usable; 1000
    // levels load and write back unchanged.
    EXPECT_TRUE(json->TryParse(limit));
    EXPECT_EQ(json->ToString(), limit);
}

TEST(JsonText, FilesDecodeByMarkOrByTheirBytes) {
    const QString text = QStringLiteral("[\"宫保鸡丁\",\"联通\",1]");
    const QByteArray gbk = plat::toGb18030(text);
    const QByteArray utf8 = text.toUtf8();
    // The UTF-16 units of the QString taken as raw bytes; swapping each byte pair gives the other
    // byte order.
    QByteArray utf16le(reinterpret_cast<const char*>(text.utf16()), text.size() * 2);
    QByteArray utf16be = utf16le;
    for (qsizetype i = 0; i + 1 < utf16be.size(); i += 2) {
        std::swap(utf16be[i], utf16be[i + 1]);
    }
    // GBK text that starts with C1 AA CD A8 looks like UTF-8 at first sight.
    const QString unicom = QStringLiteral("{\"联通\":\"宫保\"}");
    // UTF-8 that breaks off into GBK is read as GBK as a whole.
    const QByteArray mixed = QByteArray("[\"") + QStringLiteral("中文").toUtf8() +
                             plat::toGb18030(QStringLiteral("宫")) + "\"]";

    struct Case {
        const char* name;
        QByteArray bytes;
        QString expected;
    };
    const Case cases[] = {
        {"gbk without mark", gbk, text},
        {"utf-8 without mark", utf8, text},
        {"utf-8 with mark", "\xEF\xBB\xBF" + utf8, text},
        {"utf-16le with mark", "\xFF\xFE" + utf16le, text},
        {"utf-16be with mark", "\xFE\xFF" + utf16be, text},
        {"utf-16le without mark", utf16le, text},
        {"utf-16be without mark", utf16be, text},
        {"C1 AA CD A8", plat::toGb18030(unicom), unicom},
        {"broken utf-8", mixed, plat::fromGb18030(mixed)},
    };
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("in.json"));
    for (const Case& c : cases) {
        writeBytes(path, c.bytes);
        const auto json = JSONCreate(false);
        json->LoadFromFile(path);
        // Expected text goes through parsed too, so only the decoded content is compared, not
        // layout.
        EXPECT_EQ(json->ToString(), parsed(c.expected)->ToString()) << c.name;
    }
}

TEST(JsonText, SmallAndMissingFiles) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("small.json"));
    const auto json = JSONCreate(true);

    // An empty file or one holding only the mark loads as a null document with no items, not as an
    // error.
    for (const QByteArray& empty : {QByteArray(), QByteArray("\xEF\xBB\xBF")}) {
        writeBytes(path, empty);
        json->LoadFromFile(path);
        EXPECT_EQ(json->ItemType(), jtNull);
        EXPECT_EQ(json->Count(), 0);
    }

    // A text of one character, also one cut off after its first byte.
    for (const QByteArray& one :
         {QByteArray("["), QByteArray("\x80"), QByteArray("\x81"), QByteArray("\xC3"),
          QByteArray("\xFF"), QByteArray("\xEF\xBB\xBF\xE4\xB8")}) {
        // Texts this short fail with the bare reason, without the line and column prefix used
        // elsewhere.
        writeBytes(path, one);
        EXPECT_EQ(messageOf([&] { json->LoadFromFile(path); }), kNotJson) << one.toHex().data();
    }

    writeBytes(path, "\r\n[\r\n  1,\r\n  x\r\n]");
    EXPECT_EQ(messageOf([&] { json->LoadFromFile(path); }),
              readerError(4, 3, kNotJson, QStringLiteral("  x")));

    const QString missing = dir.filePath(QStringLiteral("missing.json"));
    // Only the prefix is checked, since the message may go on past the path.
    EXPECT_TRUE(messageOf([&] {
                    json->LoadFromFile(missing);
                }).startsWith(QStringLiteral("无法打开文件[%1]").arg(missing)));
}

TEST(JsonText, SavedFiles) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("out.json"));

    // A document without content saves as the mark alone.
    JSONCreate(false)->SaveToFile(path);
    EXPECT_EQ(fileBytes(path), QByteArray("\xEF\xBB\xBF"));

    // A member on its own is saved as a one-member object; an unnamed
    // single value cannot be saved and leaves the file as it was.
    const auto object = parsed(QStringLiteral("{\"价格\":12.5,\"n\":null,\"list\":[\"x\"]}"));
    // A named member saves as an object holding just that member; its value's type does not
    // matter, as null shows.
    object->ItemByIndex(0)->SaveToFile(path);
    EXPECT_EQ(fileBytes(path),
              QByteArray("\xEF\xBB\xBF") + QStringLiteral("{\"价格\":12.5}").toUtf8());
    object->ItemByIndex(1)->SaveToFile(path);
    EXPECT_EQ(fileBytes(path), QByteArray("\xEF\xBB\xBF{\"n\":null}"));
    const auto element = object->ItemByIndex(2)->ItemByIndex(0);
    // An array element has no name, so saving it throws and the earlier file content stays.
    EXPECT_EQ(messageOf([&] { element->SaveToFile(path); }), QStringLiteral("项目名称未找到。"));
    EXPECT_EQ(fileBytes(path), QByteArray("\xEF\xBB\xBF{\"n\":null}"));

    // A surrogate pair is one four-byte sequence; a lone surrogate cannot be
    // written and leaves the file whole.
    const auto emoji = JSONCreate(true);
    emoji->Add(QString(), QString::fromUcs4(U"\U0001F600"));
    emoji->SaveToFile(path);
    EXPECT_EQ(fileBytes(path), QByteArray("\xEF\xBB\xBF[\"\xF0\x9F\x98\x80\"]"));
    const auto broken = JSONCreate(true);
    broken->Add(QString(), QString(QChar(0xD800)) + QLatin1Char('A'));
    // The number in the message is 65, the code of the A that follows the lone high surrogate.
    EXPECT_EQ(messageOf([&] { broken->SaveToFile(path); }), QStringLiteral("无效的Unicode字符:65"));
    EXPECT_EQ(fileBytes(path), QByteArray("\xEF\xBB\xBF[\"\xF0\x9F\x98\x80\"]"));

    // Saving and loading give the document back.
    const auto back = JSONCreate(false);
    // Loading the saved file with its mark gives back the same compact text.
    back->LoadFromFile(path);
    EXPECT_EQ(back->ToString(), emoji->ToString());

    // The folder does not exist, so the file cannot be created and the message names the full
    // path.
    const QString noFolder = dir.filePath(QStringLiteral("none/out.json"));
    EXPECT_TRUE(messageOf([&] {
                    emoji->SaveToFile(noFolder);
                }).startsWith(QStringLiteral("无法创建文件[%1]").arg(noFolder)));
}
