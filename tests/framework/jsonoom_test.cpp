// Running out of memory while a JSON text is read. This binary replaces the
// global allocation functions so that one chosen allocation fails, as a
// large request fails when memory runs short; all others go to malloc.
#include "framework/json.h"
#include "messageof.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdlib>
#include <new>

using testsupport::messageOf;

namespace {

// Allocations to let through before one fails; -1: none fails.
thread_local long t_allocationsBeforeFailure = -1;

void* allocate(std::size_t size) {
    // When the counter reaches zero this call fails and resets it to -1, so exactly one allocation
    // fails per setting and all later ones succeed; -1 also tells failEachAllocation a failure
    // happened. With 2, the first two calls pass, counting down to 0, and the third throws.
    if (t_allocationsBeforeFailure == 0) {
        t_allocationsBeforeFailure = -1;
        throw std::bad_alloc();
    }
    if (t_allocationsBeforeFailure > 0) {
        --t_allocationsBeforeFailure;
    }
    // A zero-size request asks malloc for one byte, since malloc(0) may return null, which would
    // wrongly throw here.
    if (void* p = std::malloc(size == 0 ? 1 : size)) {
        return p;
    }
    throw std::bad_alloc();
}

// The nothrow forms must not throw, so the injected bad_alloc turns into a null result.
void* allocateNoThrow(std::size_t size) noexcept {
    try {
        return allocate(size);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

// Runs read with the allocation at index failing, for every index that the
// read reaches; check sees each outcome.
template <typename Read, typename Check>
void failEachAllocation(Read read, Check check) {
    // Index 0 fails the first allocation, 1 the second, and so on, until an index is never reached
    // because the read finishes first.
    for (long index = 0;; ++index) {
        t_allocationsBeforeFailure = index;
        const QString message = messageOf(read);
        // The counter can only be -1 here if allocate threw, since counting down stops at zero.
        const bool failed = t_allocationsBeforeFailure == -1;
        // Reset before checking, so the allocations made by the check and by gtest cannot fail.
        t_allocationsBeforeFailure = -1;
        if (!failed) {
            EXPECT_EQ(message, QStringLiteral("(no error)")) << "all allocations succeeded";
            // A read of this text must allocate more than ten times; otherwise the loop proved
            // little.
            EXPECT_GT(index, 10) << "the text was read without allocating";
            return;
        }
        check(index, message);
    }
}

// Non-ASCII names, a CRLF break, nested containers and mixed numbers make the read allocate at
// many different points.
const QString kText =
    QStringLiteral("[{\"itemId\":1001,\"printCount\":2,\"名称\":\"宫保鸡丁\"},\r\n"
                   " {\"itemId\":1002,\"printCount\":1,\"list\":[1,2.5,true]}]");

} // namespace

void* operator new(std::size_t size) {
    return allocate(size);
}
void* operator new[](std::size_t size) {
    return allocate(size);
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    return allocateNoThrow(size);
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
    return allocateNoThrow(size);
}
// Every block came from malloc in allocate, so each delete form gives it back with free.
void operator delete(void* p) noexcept {
    std::free(p);
}
void operator delete[](void* p) noexcept {
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
    std::free(p);
}
void operator delete[](void* p, std::size_t) noexcept {
    std::free(p);
}
void operator delete(void* p, const std::nothrow_t&) noexcept {
    std::free(p);
}
void operator delete[](void* p, const std::nothrow_t&) noexcept {
    std::free(p);
}

TEST(JsonOutOfMemory, TryParseGivesFalse) {
    const auto json = JSONCreate(true);
    failEachAllocation(
        [&] {
            // TryParse reports failure by returning false, so it is turned into an exception to
            // get a message the check can compare.
            if (!json->TryParse(kText)) {
                throw plat::Exception(QStringLiteral("False"));
            }
        },
        [](long index, const QString& message) {
            EXPECT_EQ(message, QStringLiteral("False")) << "allocation " << index;
        });
    // After every injected failure the same document must still load the full text.
    json->LoadFromString(kText);
    EXPECT_EQ(json->Count(), 2);
}

TEST(JsonOutOfMemory, LoadingGivesTheUnknownErrorWithItsPlace) {
    const auto json = JSONCreate(true);
    failEachAllocation([&] { json->LoadFromString(kText); },
                       [](long index, const QString& message) {
                           // Whatever allocation fails, the reader reports an unknown error at a
                           // line and column instead of letting bad_alloc escape.
                           EXPECT_TRUE(message.startsWith(QStringLiteral("第")) &&
                                       message.contains(QStringLiteral("列:未知的错误。 \r\n行:")))
                               << "allocation " << index << ": " << message.toStdString();
                       });

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Quenby.json"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // The mark is written before the UTF-8 bytes, so the file load goes through the marked UTF-8
    // path.
    file.write("\xEF\xBB\xBF" + kText.toUtf8());
    file.close();
    failEachAllocation([&] { json->LoadFromFile(path); },
                       [](long index, const QString& message) {
                           EXPECT_TRUE(message.contains(QStringLiteral("未知的错误。")))
                               << "allocation " << index << ": " << message.toStdString();
                       });
}
