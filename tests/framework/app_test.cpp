/*
 * Tests TModuleMgr, a registry of instances keyed by class, thread id and name: per-thread and
 * global lifetimes, first-registration-wins, failing or mistyped create functions, and a
 * lock-order deadlock check run on detached threads. Tests TAppMgr: thread loggers configured from
 * the main thread's logger, closing banners at shutdown, reading and writing the configuration
 * file, the shared AppMgr() instance, and eight threads logging concurrently. The logfiles helpers
 * (textsOf, dailyName, cleanupLine, the banners) read back what the loggers wrote. Probe's static
 * counters are shared between tests, so the fixture resets them before each one.
 */
#include "framework/app.h"
#include "framework/logger.h"
#include "logfiles.h"
#include "platform/exception.h"
#include "platform/threadid.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <exception>
#include <functional>
#include <future>
#include <thread>
#include <vector>

using namespace logfiles;

namespace {

// A module class that counts its instances.
struct Probe : TObject {
    // made and freed count constructions and destructions. failuresLeft makes createProbe throw
    // that many more times before it succeeds.
    static inline int made = 0;
    static inline int freed = 0;
    static inline int failuresLeft = 0;
    explicit Probe(uint32_t key)
        : key(key) {
        ++made;
    }
    ~Probe() override { ++freed; }
    uint32_t key;
};

// Throws before anything is built, so a failed create leaves the made count unchanged.
std::unique_ptr<TObject> createProbe(uint32_t key) {
    if (Probe::failuresLeft > 0) {
        --Probe::failuresLeft;
        throw plat::Exception(QStringLiteral("create failed"));
    }
    return std::make_unique<Probe>(key);
}

// Returns a plain TObject, not the class it is registered for, to exercise the registry's type
// check.
std::unique_ptr<TObject> createNothingUseful(uint32_t) {
    return std::make_unique<TObject>();
}

// The lock order test: a create function that, under its module's lock,
// asks for another module while a second thread frees a thread's instances.
struct LockOrder {
    TModuleMgr registry;
    std::promise<void> entered; // the create function holds its module's lock
    std::promise<void> freeing; // the second thread frees the instances
};
// Global because create functions receive only a key. The lock-order test sets it and clears it
// again.
LockOrder* gLockOrder = nullptr;

struct Helper : TObject {};
struct Waiter : TObject {};
struct Marker : TObject {
    // Destroying the Marker tells createWaiter that the free of thread 2's instances has started.
    ~Marker() override { gLockOrder->freeing.set_value(); }
};

std::unique_ptr<TObject> createHelper(uint32_t) {
    return std::make_unique<Helper>();
}

std::unique_ptr<TObject> createMarker(uint32_t) {
    return std::make_unique<Marker>();
}

// Runs under the Waiter module's lock: it signals entry, waits up to 10 s for the free, then asks
// for another module. The wait is bounded so the thread still goes on if the free never reaches
// the Marker.
std::unique_ptr<TObject> createWaiter(uint32_t) {
    gLockOrder->entered.set_value();
    gLockOrder->freeing.get_future().wait_for(std::chrono::seconds(10));
    gLockOrder->registry.GetInstance<Helper>(1, QString());
    return std::make_unique<Waiter>();
}

// Runs the call on a thread of its own that is left alone if it never ends,
// so that a deadlock fails the test instead of hanging it.
std::future<void> runDetached(std::function<void()> call) {
    // The promise carries either completion or the exception. Because the thread is detached, a
    // call that never ends cannot block the test at a join; get() on the returned future rethrows
    // any exception.
    std::promise<void> done;
    std::future<void> result = done.get_future();
    std::thread([call = std::move(call), done = std::move(done)]() mutable {
        try {
            call();
            done.set_value();
        } catch (...) {
            done.set_exception(std::current_exception());
        }
    }).detach();
    return result;
}

struct ModuleRegistryTest : ::testing::Test {
    void SetUp() override { Probe::made = Probe::freed = Probe::failuresLeft = 0; }
};

// Returns the message of a thrown plat::Exception, or "no exception". Other exception types
// propagate to the caller.
QString messageOf(const std::function<void()>& call) {
    try {
        call();
    } catch (const plat::Exception& e) {
        return e.message();
    }
    return QStringLiteral("no exception");
}

} // namespace

TEST_F(ModuleRegistryTest, GivesOneInstancePerThreadAndName) {
    TModuleMgr registry;
    registry.Register<TFileLogger>(mctByThreadOnly, CreateFileLogger);
    registry.Register<Probe>(mctByThreadOnly, createProbe);

    // For mctByThreadOnly the create function receives the requested thread id, here 7.
    Probe* first = registry.GetInstance<Probe>(7, QString());
    EXPECT_EQ(first->key, 7u);
    EXPECT_EQ(registry.GetInstance<Probe>(7, QString()), first);
    Probe* other = registry.GetInstance<Probe>(8, QString());
    EXPECT_NE(other, first);
    // Names are compared case-sensitively: "name" and "NAME" get separate instances, giving 4
    // Probes in total for (7, ""), (8, ""), (7, "name") and (7, "NAME").
    Probe* named = registry.GetInstance<Probe>(7, QStringLiteral("name"));
    Probe* upper = registry.GetInstance<Probe>(7, QStringLiteral("NAME"));
    EXPECT_NE(named, first);
    EXPECT_NE(upper, named);
    EXPECT_NE(upper, first);
    EXPECT_EQ(Probe::made, 4);
    // Another class has instances of its own.
    EXPECT_NE(registry.GetInstance<TFileLogger>(7, QString()), nullptr);
    EXPECT_EQ(Probe::made, 4);

    registry.FreeByThreadId(99); // no instances: nothing happens
    EXPECT_EQ(Probe::freed, 0);
    // Frees the three thread-7 Probes and leaves thread 8's instance where it was.
    registry.FreeByThreadId(7);
    EXPECT_EQ(Probe::freed, 3);
    EXPECT_EQ(registry.GetInstance<Probe>(8, QString()), other);
    registry.GetInstance<Probe>(7, QString());
    EXPECT_EQ(Probe::made, 5); // made anew after the free
}

TEST_F(ModuleRegistryTest, SharesGlobalInstancesUnderKeyZero) {
    {
        TModuleMgr registry;
        registry.Register<Probe>(mctByGlobalOnly, createProbe);
        // For mctByGlobalOnly the create function gets key 0, whichever thread asks.
        Probe* shared = registry.GetInstance<Probe>(7, QString());
        EXPECT_EQ(shared->key, 0u);
        EXPECT_EQ(registry.GetInstance<Probe>(8, QString()), shared);
        registry.FreeByThreadId(12345); // any thread frees the shared ones
        EXPECT_EQ(Probe::freed, 1);
        registry.GetInstance<Probe>(8, QString());
    }
    // The registry's destructor frees the instance made after the free, bringing the count to 2.
    EXPECT_EQ(Probe::freed, 2); // the registry frees what it holds
}

TEST_F(ModuleRegistryTest, KeepsTheFirstRegistrationAndRefusesWhatItCannotGive) {
    TModuleMgr registry;
    // An unregistered class yields nullptr without calling any create function.
    EXPECT_EQ(registry.GetInstance<Probe>(1, QString()), nullptr); // never registered
    EXPECT_EQ(Probe::made, 0);

    registry.Register<Probe>(mctByThreadOnly, createProbe);
    // Ignored: the first registration stays in force, so the instance is still per-thread and
    // keyed 1.
    registry.Register<Probe>(mctByGlobalOnly, createNothingUseful);
    EXPECT_EQ(registry.GetInstance<Probe>(1, QString())->key, 1u);

    // A failing create function stores nothing; the next request tries again.
    Probe::failuresLeft = 1;
    EXPECT_EQ(messageOf([&] { registry.GetInstance<Probe>(2, QString()); }),
              QStringLiteral("create failed"));
    EXPECT_EQ(registry.GetInstance<Probe>(2, QString())->key, 2u);

    // An instance of another class than asked for.
    registry.Register<TFileLogger>(mctByThreadOnly, createNothingUseful);
    EXPECT_EQ(messageOf([&] { registry.GetInstance<TFileLogger>(1, QString()); }),
              QStringLiteral("无效的类型转换"));
}

TEST(ModuleRegistryLocks, FreeingAThreadWaitsForACreateFunctionThatAsksForAnotherModule) {
    // Left to the threads when they stay blocked.
    LockOrder* state = gLockOrder = new LockOrder;
    state->registry.Register<Marker>(mctByThreadOnly, createMarker);
    state->registry.Register<Waiter>(mctByThreadOnly, createWaiter);
    state->registry.Register<Helper>(mctByThreadOnly, createHelper);
    // Thread 2 has a Marker, so freeing thread 2 runs Marker's destructor and releases
    // createWaiter.
    state->registry.GetInstance<Marker>(2, QString());

    std::future<void> created =
        runDetached([state] { state->registry.GetInstance<Waiter>(1, QString()); });
    ASSERT_EQ(state->entered.get_future().wait_for(std::chrono::seconds(10)),
              std::future_status::ready);
    // Starts only after createWaiter holds the Waiter lock, so the free overlaps the create
    // function.
    std::future<void> freed = runDetached([state] { state->registry.FreeByThreadId(2); });

    // One shared 20-second deadline covers both threads. On failure the test returns here, leaving
    // state alive for any blocked thread.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    if (created.wait_until(deadline) != std::future_status::ready ||
        freed.wait_until(deadline) != std::future_status::ready) {
        FAIL() << "the registry's locks are taken in both orders: the threads deadlocked";
    }
    // Rethrows any exception either thread raised.
    created.get();
    freed.get();
    delete state;
    gLockOrder = nullptr;
}

TEST(AppMgr, ConfiguresThreadLoggersFromTheMainThreadsLogger) {
    QTemporaryDir dir;
    const QString folder = dir.path() + QStringLiteral("/Main/");
    TAppMgr mgr(dir.filePath(QStringLiteral("Quenby.config")));
    const uint32_t mainId = plat::mainThreadId();

    // Before the main thread's logger is configured there is no path for a thread log to copy, so
    // InitThreadLog throws.
    EXPECT_EQ(messageOf([&] { mgr.InitThreadLog(mainId + 1, QStringLiteral("T"), -1, -1); }),
              QStringLiteral("日志文件路径未设置"));

    TFileLogger* mainLogger = mgr.InitMainThreadLog(folder, QStringLiteral("Main"), 4, 2);
    EXPECT_EQ(mainLogger, mgr.GMM()->GetInstance<TFileLogger>(mainId, QString()));
    // Asking for the main thread returns the main logger unchanged: its "Main" prefix and level 4
    // stay, and "X", 1, 1 are ignored.
    EXPECT_EQ(mgr.InitThreadLog(mainId, QStringLiteral("X"), 1, 1), mainLogger);
    EXPECT_EQ(mainLogger->GetConfig().rLogPrix, QStringLiteral("Main"));
    EXPECT_EQ(mainLogger->GetConfig().rLogLevel, 4);

    struct Case {
        int level;
        int size;
        int expectedLevel;
        uint32_t expectedSize;
    };
    // A value of -1 takes the main logger's level 4 or size 2, while 0 and other values are kept.
    // For example, {-1, 7} gives level 4 and size 7.
    const Case cases[] = {{-1, -1, 4, 2}, {6, 0, 6, 0}, {-1, 7, 4, 7}};
    uint32_t threadId = mainId + 100;
    for (const Case& c : cases) {
        const QString prefix = QStringLiteral("T%1").arg(threadId);
        TFileLogger* logger = mgr.InitThreadLog(threadId, prefix, c.level, c.size);
        EXPECT_NE(logger, mainLogger);
        EXPECT_EQ(logger, mgr.GMM()->GetInstance<TFileLogger>(threadId, QString()));
        const TLogConfigRec config = logger->GetConfig();
        EXPECT_EQ(config.rLogPath, folder);
        EXPECT_EQ(config.rLogPrix, prefix);
        EXPECT_EQ(config.rLogLevel, c.expectedLevel);
        EXPECT_EQ(config.rLogMaxSize, c.expectedSize);
        ++threadId;
    }

    EXPECT_EQ(messageOf([&] { mgr.InitThreadLog(threadId, QString(), -1, -1); }),
              QStringLiteral("日志文件前缀未设置"));
    // A failed InitThreadLog still leaves a logger registered for the thread, only not
    // initialized.
    EXPECT_FALSE(mgr.GMM()->GetInstance<TFileLogger>(threadId, QString())->Initialized());
}

TEST(AppMgr, WritesOneClosingBannerPerConfiguredLoggerOnShutdown) {
    QTemporaryDir dir;
    const QString folder = dir.path() + QLatin1Char('/');
    const uint32_t mainId = plat::mainThreadId();
    {
        TAppMgr mgr(dir.filePath(QStringLiteral("Quenby.config")));
        mgr.InitMainThreadLog(folder, QStringLiteral("Main"), 3, 0);
        mgr.InitThreadLog(mainId + 1, QStringLiteral("Info"), -1, -1);
        // At level 2 the Quiet file receives the error line but none of the banners.
        mgr.InitThreadLog(mainId + 2, QStringLiteral("Quiet"), 2, -1)->Log(logERROR, "error");
        // This logger is created but never configured, so it writes no file.
        mgr.GMM()->GetInstance<TFileLogger>(mainId + 3, QString()); // never configured
    }
    const QDate today = QDate::currentDate();
    for (const char* prefix : {"Main", "Info"}) {
        EXPECT_EQ(textsOf(dailyName(folder, QString::fromLatin1(prefix), today)),
                  (QStringList{cleanupLine(0), kStartBanner, kCloseBanner}))
            << qPrintable(prefix);
    }
    EXPECT_EQ(textsOf(dailyName(folder, QStringLiteral("Quiet"), today)),
              QStringList{QStringLiteral("error")});
}

TEST(AppMgr, ReadsAndWritesTheConfigurationFile) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Quenby.config"));
    TAppMgr mgr(path);
    EXPECT_EQ(mgr.ReadConfig<int>(QStringLiteral("Db"), QStringLiteral("Dbi-Port"), 5432), 5432);
    EXPECT_EQ(mgr.ReadConfig<QString>(QStringLiteral("Db"), QStringLiteral("Dbi-Ip"),
                                      QStringLiteral("none")),
              QStringLiteral("none"));
    // Reading missing keys returns the defaults and does not create the file.
    EXPECT_FALSE(QFile::exists(path));

    mgr.WriteConfig<QString>(QStringLiteral("Db"), QStringLiteral("Dbi-Name"),
                             QStringLiteral("门店库"));
    mgr.WriteConfig<int>(QStringLiteral("Db"), QStringLiteral("ConnectTO"), -5);
    mgr.WriteConfig<QString>(QStringLiteral("Log"), QStringLiteral("Level"),
                             QStringLiteral("0x1F"));
    mgr.WriteConfig<QString>(QStringLiteral("Log"), QStringLiteral("Size"), QStringLiteral("abc"));
    EXPECT_EQ(mgr.ReadConfig<QString>(QStringLiteral("Db"), QStringLiteral("Dbi-Name"), QString()),
              QStringLiteral("门店库"));
    EXPECT_EQ(mgr.ReadConfig<int>(QStringLiteral("Db"), QStringLiteral("ConnectTO"), 5), -5);
    // "0x1F" is read as hexadecimal 31, while "abc" and the missing "Path" fall back to their
    // defaults of 9 and 8.
    EXPECT_EQ(mgr.ReadConfig<int>(QStringLiteral("Log"), QStringLiteral("Level"), 6), 31);
    EXPECT_EQ(mgr.ReadConfig<int>(QStringLiteral("Log"), QStringLiteral("Size"), 9), 9);
    EXPECT_EQ(mgr.ReadConfig<int>(QStringLiteral("Log"), QStringLiteral("Path"), 8), 8);
    EXPECT_TRUE(readAll(path).contains("ConnectTO=-5"));

    // Its directory does not exist, so the write fails and throws with the path in the message.
    const QString unwritable = dir.filePath(QStringLiteral("missing/Quenby.config"));
    TAppMgr broken(unwritable);
    EXPECT_EQ(messageOf([&] {
                  broken.WriteConfig<int>(QStringLiteral("Db"), QStringLiteral("Dbi-Port"), 1);
              }),
              QStringLiteral("Unable to write to %1").arg(unwritable));
}

TEST(AppMgr, IsOneManagerWithTheConfigurationBesideTheProgram) {
    TAppMgr* mgr = AppMgr();
    EXPECT_EQ(AppMgr(), mgr);
    // The configuration file is the program's path with ".config" appended.
    EXPECT_EQ(mgr->ConfigFileName(), QCoreApplication::applicationFilePath() + ".config");
    EXPECT_NE(mgr->GMM()->GetInstance<TFileLogger>(plat::currentThreadId(), QString()), nullptr);
}

// Eight threads log through loggers of their own with a 1 MB limit; every
// line must arrive whole, once and in order, in its own thread's files.
TEST(AppMgr, ThreadLoggersLoseAndMixNoLines) {
    QTemporaryDir dir;
    const QString folder = dir.path() + QLatin1Char('/');
    TAppMgr mgr(dir.filePath(QStringLiteral("Quenby.config")));
    // Thread loggers ask for -1, -1, so they take this logger's level 6 and its size limit of 1.
    mgr.InitMainThreadLog(folder, QStringLiteral("Main"), 6, 1);

    constexpr int kThreads = 8;
    constexpr int kLines = 10'000;
    // 10,000 lines of over 1,000 characters each is about 10 MB per thread, which forces several
    // rotations at the 1 MB limit.
    const QString payload(1000, QLatin1Char('x'));
    std::atomic<int> failures{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            try {
                TFileLogger* logger = mgr.InitThreadLog(plat::currentThreadId(),
                                                        QStringLiteral("T%1-").arg(t), -1, -1);
                for (int n = 0; n < kLines; ++n) {
                    logger->Log(logINFO, QStringLiteral("T%d %d %s"), {t, n, payload});
                }
            } catch (const std::exception&) {
                // An exception cannot cross the thread boundary into gtest, so it is counted and
                // checked after the join.
                ++failures;
            }
        });
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
    ASSERT_EQ(failures, 0);

    for (int t = 0; t < kThreads; ++t) {
        const QString prefix = QStringLiteral("T%1-").arg(t);
        // The rotated files in the order they were made, then the day's file.
        QStringList files =
            QDir(folder).entryList({prefix + QStringLiteral("*].log")}, QDir::Files, QDir::Name);
        ASSERT_GE(files.size(), 1) << qPrintable(prefix);
        files.append(QFileInfo(dailyName(folder, prefix, QDate::currentDate())).fileName());
        int next = 0;
        for (const QString& file : files) {
            for (const QString& text : textsOf(folder + file)) {
                // A file may begin with the cleanup line and the start banner; these are not log
                // lines.
                if (text == cleanupLine(0) || text == kStartBanner) {
                    continue;
                }
                // next carries across files, so the lines must be consecutive and in order through
                // every rotation; the first mismatch stops the check.
                ASSERT_EQ(text, QStringLiteral("T%1 %2 %3").arg(t).arg(next).arg(payload))
                    << qPrintable(file);
                ++next;
            }
        }
        // Every line arrived exactly once: none were lost or duplicated.
        EXPECT_EQ(next, kLines) << qPrintable(prefix);
    }
}
