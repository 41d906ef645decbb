/*
 * Implements a registry of per-thread or shared instances and the application manager built on it.
 * TModuleMgr keeps module classes in registration order, keyed by their type. Each TModule maps a
 * key (the thread id, or 0 for shared modules) and a name to an instance that its create function
 * builds on the first request. TAppMgr registers a file logger and five database object classes
 * per thread, and sets up thread loggers from the main thread's configuration. AppMgr makes the
 * one manager on demand.
 */
#include "app.h"

#include "framework/dbo.h"
#include "framework/logger.h"
#include "platform/exception.h"
#include "platform/threadid.h"

#include <QCoreApplication>

TModule::TModule(TModuleCreateType ACreateType, TModuleCreateFunc ACreateFunc)
    : FCreateType(ACreateType)
    , FCreateFunc(ACreateFunc) {
    // Leaves room for 64 keys before the map rehashes.
    FDiceByThreadId.reserve(64);
}

TModule::~TModule() {
    // Taking the lock first makes the clear wait for a GetInstance running on another thread.
    const QMutexLocker locker(&FLock);
    FDiceByThreadId.clear();
}

uint32_t TModule::ThreadKey(uint32_t AThreadId) const {
    // Every thread of a shared module maps to key 0, so all threads share one set of instances.
    return FCreateType == mctByThreadOnly ? AThreadId : 0;
}

TObject* TModule::GetInstance(uint32_t AThreadId, const QString& AName) {
    const uint32_t key = ThreadKey(AThreadId);
    const QMutexLocker locker(&FLock);
    auto outer = FDiceByThreadId.find(key);
    if (outer != FDiceByThreadId.end()) {
        const auto inner = outer->second.find(AName);
        if (inner != outer->second.end()) {
            return inner->second.get();
        }
    }
    // The create function gets the key, not the thread id, so a shared module is built with 0. It
    // runs under the recursive lock, so on this thread it may re-enter this module. It is stored
    // only after it returns, so a throw leaves nothing behind.
    std::unique_ptr<TObject> instance = FCreateFunc(key);
    TObject* result = instance.get();
    if (outer == FDiceByThreadId.end()) {
        outer = FDiceByThreadId.try_emplace(key).first;
    }
    outer->second.emplace(AName, std::move(instance));
    return result;
}

void TModule::FreeByThreadId(uint32_t AThreadId) {
    const QMutexLocker locker(&FLock);
    // For a shared module any thread id maps to key 0, so this frees the shared instances.
    FDiceByThreadId.erase(ThreadKey(AThreadId));
}

TModuleMgr::TModuleMgr() {
    FModuleDict.reserve(128);
}

TModuleMgr::~TModuleMgr() {
    // Freeing a module waits for its running create function, which may ask
    // for another module: the modules are freed after the lock is released.
    decltype(FModuleDict) modules;
    {
        const QMutexLocker locker(&FLock);
        // Swapping under the lock leaves the registry empty at once; the modules are then
        // destroyed outside it.
        modules.swap(FModuleDict);
    }
    while (!modules.empty()) {
        // pop_back destroys the last-registered module first.
        modules.pop_back();
    }
}

void TModuleMgr::RegisterModule(std::type_index AId, TModuleCreateType ACreateType,
                                TModuleCreateFunc ACreateFunc) {
    const QMutexLocker locker(&FLock);
    // FindModule takes the same recursive lock again on this thread; a duplicate registration is
    // dropped.
    if (FindModule(AId)) {
        return;
    }
    FModuleDict.emplace_back(AId, std::make_unique<TModule>(ACreateType, ACreateFunc));
}

TModule* TModuleMgr::FindModule(std::type_index AId) {
    const QMutexLocker locker(&FLock);
    for (const auto& [id, module] : FModuleDict) {
        if (id == AId) {
            return module.get();
        }
    }
    return nullptr;
}

void TModuleMgr::FreeByThreadId(uint32_t AThreadId) {
    // As in the destructor, no module is called under the lock.
    std::vector<TModule*> modules;
    {
        const QMutexLocker locker(&FLock);
        for (const auto& entry : FModuleDict) {
            // Only raw pointers are collected; the modules stay owned by FModuleDict.
            modules.push_back(entry.second.get());
        }
    }
    for (TModule* module : modules) {
        module->FreeByThreadId(AThreadId);
    }
}

void TModuleMgr::ThrowInvalidCast() {
    throw plat::Exception(QStringLiteral("无效的类型转换"));
}

TAppMgr::TAppMgr(const QString& AConfigFileName)
    : FConfig(AConfigFileName)
    , FGMM(std::make_unique<TModuleMgr>()) {
    RegisterModules();
}

TAppMgr::~TAppMgr() {
    FGMM.reset();
}

void TAppMgr::RegisterModules() {
    // The logger is registered first, so the registry's reverse-order destructor frees it after
    // the database objects.
    FGMM->Register<TFileLogger>(mctByThreadOnly, CreateFileLogger);
    FGMM->Register<TDbo_MsSql>(mctByThreadOnly, CreateMsSqlDbo);
    FGMM->Register<TDbo_Sqlite>(mctByThreadOnly, CreateSqliteDbo);
    FGMM->Register<TDbo_Firebird>(mctByThreadOnly, CreateFirebirdDbo);
    FGMM->Register<TDbo_MySql>(mctByThreadOnly, CreateMySqlDbo);
    FGMM->Register<TDbo_PG>(mctByThreadOnly, CreatePGDbo);
}

TFileLogger* TAppMgr::InitMainThreadLog(const QString& APaht, const QString& APrix, int32_t ALevel,
                                        int32_t ASize) {
    TFileLogger* logger = FGMM->GetInstance<TFileLogger>(plat::mainThreadId(), QString());
    logger->SetConfig(TLogConfigRec::Create(APaht, APrix, ALevel, static_cast<uint32_t>(ASize)));
    return logger;
}

TFileLogger* TAppMgr::InitThreadLog(uint32_t AThreadId, const QString& APrix, int32_t ALevel,
                                    int32_t ASize) {
    TFileLogger* mainLogger = FGMM->GetInstance<TFileLogger>(plat::mainThreadId(), QString());
    if (AThreadId == plat::mainThreadId()) {
        return mainLogger;
    }
    // This copies the main thread's folder and settings; -1 for the level or the size keeps the
    // main thread's value.
    TLogConfigRec config = mainLogger->GetConfig();
    config.rLogPrix = APrix;
    if (ALevel != -1) {
        config.rLogLevel = ALevel;
    }
    if (ASize != -1) {
        config.rLogMaxSize = static_cast<uint32_t>(ASize);
    }
    TFileLogger* logger = FGMM->GetInstance<TFileLogger>(AThreadId, QString());
    logger->SetConfig(config);
    return logger;
}

namespace {

std::unique_ptr<TAppMgr> gAppMgr;

// Clears the reference, then frees the manager.
void FreeAppMgr() {
    const std::unique_ptr<TAppMgr> appMgr = std::move(gAppMgr);
}

} // namespace

TAppMgr* AppMgr() {
    if (!gAppMgr) {
        gAppMgr = std::make_unique<TAppMgr>();
        // Freed while the application object still stands, so that database
        // connections close before Qt's own globals go.
        if (QCoreApplication::instance()) {
            // The post routine runs when the application object is destroyed. If no application
            // object exists yet, none is added, and the static pointer frees the manager at exit.
            qAddPostRoutine(FreeAppMgr);
        }
    }
    return gAppMgr.get();
}
