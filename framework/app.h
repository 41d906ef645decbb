#pragma once

#include "framework/object.h"
#include "platform/inifile.h"
#include "platform/programpath.h"
#include "platform/threadid.h"

#include <QRecursiveMutex>
#include <QString>

#include <cstdint>
#include <memory>
#include <type_traits>
#include <typeindex>
#include <unordered_map>
#include <utility>
#include <vector>

class TFileLogger;
struct TConnectionInfo;

enum TModuleCreateType : int32_t {
    mctByGlobalOnly, // one set of instances for all threads, under key 0
    mctByThreadOnly, // one set of instances per thread, under the thread's id
};

// Makes a new instance of a module class for a registry key (the thread's id,
// or 0 for a module shared by all threads).
using TModuleCreateFunc = std::unique_ptr<TObject> (*)(uint32_t AThreadId);

// The instances of one module class, one per registry key and name, each made
// on its first request and owned until its key is freed or the module goes.
//
// Lookups and insertions share the module's lock, so that requests from
// several threads at once give one instance per key and name and lose none.
// The create function runs under that lock and may ask the registry for
// another module's instance.
class TModule {
public:
    TModule(TModuleCreateType ACreateType, TModuleCreateFunc ACreateFunc);
    ~TModule();

    TModule(const TModule&) = delete;
    TModule& operator=(const TModule&) = delete;

    // Names are compared exactly, letter case included. An error of the
    // create function reaches the caller and nothing is stored.
    TObject* GetInstance(uint32_t AThreadId, const QString& AName);
    // Frees every instance of the thread's key; nothing when it has none.
    void FreeByThreadId(uint32_t AThreadId);

private:
    uint32_t ThreadKey(uint32_t AThreadId) const;

    using TInstances = std::unordered_map<QString, std::unique_ptr<TObject>>;

    TModuleCreateType FCreateType;
    TModuleCreateFunc FCreateFunc;
    std::unordered_map<uint32_t, TInstances> FDiceByThreadId;
    QRecursiveMutex FLock;
};

// The registry of module classes.
//
// Lock order: a module's lock may be held while the registry's own lock is
// taken (a create function asks for another module), so the registry never
// holds its own lock while it takes a module's.
class TModuleMgr {
public:
    TModuleMgr();
    // Frees the modules in the reverse order of their registration, so that
    // objects that write to a logger go before the loggers.
    ~TModuleMgr();

    TModuleMgr(const TModuleMgr&) = delete;
    TModuleMgr& operator=(const TModuleMgr&) = delete;

    // A class registered before keeps its first registration.
    template <typename T>
    void Register(TModuleCreateType ACreateType, TModuleCreateFunc ACreateFunc) {
        RegisterModule(typeid(T), ACreateType, ACreateFunc);
    }

    // The instance of T for the thread and name, made on the first request;
    // nullptr when T is not registered.
    template <typename T>
    T* GetInstance(uint32_t AThreadId, const QString& AName) {
        TModule* module = FindModule(typeid(T));
        if (!module) {
            return nullptr;
        }
        return CastInstance<T>(module->GetInstance(AThreadId, AName));
    }

    // Frees the thread's instances of every module, one module after the
    // other; a module whose create function is running is waited for.
    void FreeByThreadId(uint32_t AThreadId);

private:
    void RegisterModule(std::type_index AId, TModuleCreateType ACreateType,
                        TModuleCreateFunc ACreateFunc);
    TModule* FindModule(std::type_index AId);

    template <typename T>
    static T* CastInstance(TObject* AObject) {
        T* instance = dynamic_cast<T*>(AObject);
        if (!instance) {
            ThrowInvalidCast();
        }
        return instance;
    }
    [[noreturn]] static void ThrowInvalidCast();

    // Few classes are registered: a list in registration order.
    std::vector<std::pair<std::type_index, std::unique_ptr<TModule>>> FModuleDict;
    QRecursiveMutex FLock;
};

// The application manager: the program's configuration file and its module
// registry, with a logger and the five database objects registered per thread.
class TAppMgr {
public:
    // The configuration file is the program's path with ".config".
    explicit TAppMgr(
        const QString& AConfigFileName = plat::programPathWithExtension(QStringLiteral(".config")));
    // Frees the registry (configured loggers write their closing banner).
    ~TAppMgr();

    TAppMgr(const TAppMgr&) = delete;
    TAppMgr& operator=(const TAppMgr&) = delete;

    TModuleMgr* GMM() const { return FGMM.get(); }
    const QString& ConfigFileName() const { return FConfig.fileName(); }

    // Configures the main thread's logger: folder, prefix, level, size in MB.
    TFileLogger* InitMainThreadLog(const QString& APaht, const QString& APrix, int32_t ALevel,
                                   int32_t ASize);
    // Configures another thread's logger like the main thread's, with its own
    // prefix, and the level and size unless they are -1. For the main
    // thread's id it returns the main thread's logger unchanged.
    TFileLogger* InitThreadLog(uint32_t AThreadId, const QString& APrix, int32_t ALevel,
                               int32_t ASize);

    // For T QString and int. Reads go to the file each time.
    template <typename T>
    T ReadConfig(const QString& ASection, const QString& AKey, const T& ADefault) const {
        static_assert(std::is_same_v<T, QString> || std::is_same_v<T, int>);
        if constexpr (std::is_same_v<T, QString>) {
            return FConfig.readString(ASection, AKey, ADefault);
        } else {
            return FConfig.readInteger(ASection, AKey, ADefault);
        }
    }
    // For T QString and int; a failed write raises "Unable to write to <path>".
    template <typename T>
    void WriteConfig(const QString& ASection, const QString& AKey, const T& AValue) {
        static_assert(std::is_same_v<T, QString> || std::is_same_v<T, int>);
        const QMutexLocker locker(&FConfigLock);
        if constexpr (std::is_same_v<T, QString>) {
            FConfig.writeString(ASection, AKey, AValue);
        } else {
            FConfig.writeInteger(ASection, AKey, AValue);
        }
    }

    // Connects the main thread's database object of class T under the name;
    // on failure it stays registered, unconnected.
    template <typename T>
    T* ConnectMainThreadDbo(const TConnectionInfo& AInfo, const QString& AName) {
        T* dbo = FGMM->GetInstance<T>(plat::mainThreadId(), AName);
        dbo->ConnectSvr(AInfo);
        return dbo;
    }

private:
    void RegisterModules();

    plat::IniFile FConfig;
    QRecursiveMutex FConfigLock;
    std::unique_ptr<TModuleMgr> FGMM;
};

// The application manager, made by the first call. It must complete on one
// thread before other threads use the framework; it is freed when the
// application object ends (or at exit when there is none).
TAppMgr* AppMgr();
