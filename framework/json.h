#pragma once

#include "jsonnode.h"
#include "value.h"

#include "platform/currency.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <memory>
#include <type_traits>

// How Merge treats a source child that has a counterpart here.
enum TJsonMergeMethod : uint8_t {
    jmmIgnore,   // the counterpart stays as it is
    jmmAppend,   // every source child is appended, counterpart or not
    jmmAsSource, // the counterpart takes the source child's content
};

// A JSON document: one node of a JSON tree (an object, an array or a single
// value). The rest of the system builds, reads, copies, merges, parses and
// saves JSON only through this class.
//
// Ownership: every TJSON handed out (JSONCreate, Clone, GetValue for a TJSON,
// ItemByIndex) belongs to the receiver. A document from ItemByIndex only
// wraps a child that stays in its parent and is valid only while that
// parent lives. A document handed to Add is consumed: on success the caller's
// pointer is empty afterwards; when Add fails it stays the caller's.
//
// Floats are long double, date-times TDateTime; write 1.5L, not 1.5, and a
// QString, not a string literal (a literal would otherwise turn into a
// Boolean, so the literal forms are refused at compile time).
class TJSON {
public:
    virtual ~TJSON() = default;

    virtual QString ItemName() const = 0;
    virtual TJsonType ItemType() const = 0;
    virtual int Count() const = 0;

    virtual std::unique_ptr<TJSON> ItemByIndex(int Index) const = 0;

    virtual void Add(const QString& AName, const QString& AValue) = 0;
    virtual void Add(const QString& AName, int32_t AValue) = 0;
    virtual void Add(const QString& AName, int64_t AValue) = 0;
    virtual void Add(const QString& AName, long double AValue) = 0;
    virtual void Add(const QString& AName, plat::Currency AValue) = 0;
    virtual void Add(const QString& AName, bool AValue) = 0;
    virtual void Add(const QString& AName, TDateTime AValue) = 0;
    virtual void Add(const QString& AName, std::unique_ptr<TJSON>&& AValue) = 0;
    virtual void Add(const QString& AName, const QByteArray& AValue) = 0;
    virtual void Add(std::unique_ptr<TJSON>&& AValue) = 0;
    virtual void Add(const QString& AName, const QStringList& AValue) = 0;
    virtual void Add(const QString& AName, const QList<int32_t>& AValue) = 0;
    virtual void Add(const QString& AName, const QList<int64_t>& AValue) = 0;
    virtual void Add(const QString& AName, const QList<long double>& AValue) = 0;
    virtual void Add(const QString& AName, const QList<plat::Currency>& AValue) = 0;
    virtual void Add(const QString& AName, const QList<bool>& AValue) = 0;
    virtual void Add(const QString& AName, const QList<TDateTime>& AValue) = 0;

    virtual bool GetValue(const QString& AName, QString& AValue) const = 0;
    virtual bool GetValue(const QString& AName, int32_t& AValue) const = 0;
    virtual bool GetValue(const QString& AName, int64_t& AValue) const = 0;
    virtual bool GetValue(const QString& AName, long double& AValue) const = 0;
    virtual bool GetValue(const QString& AName, plat::Currency& AValue) const = 0;
    virtual bool GetValue(const QString& AName, bool& AValue) const = 0;
    virtual bool GetValue(const QString& AName, TDateTime& AValue) const = 0;
    virtual bool GetValue(const QString& AName, std::unique_ptr<TJSON>& AValue) const = 0;
    virtual bool GetValue(const QString& AName, QByteArray& AValue) const = 0;
    virtual bool GetValue(const QString& AName, TValue& AValue) const = 0;
    virtual bool GetValue(const QString& AName, QStringList& AValue) const = 0;
    virtual bool GetValue(const QString& AName, QList<int32_t>& AValue) const = 0;
    virtual bool GetValue(const QString& AName, QList<int64_t>& AValue) const = 0;
    virtual bool GetValue(const QString& AName, QList<long double>& AValue) const = 0;
    virtual bool GetValue(const QString& AName, QList<plat::Currency>& AValue) const = 0;
    virtual bool GetValue(const QString& AName, QList<bool>& AValue) const = 0;
    virtual bool GetValue(const QString& AName, QList<TDateTime>& AValue) const = 0;

    virtual void SetValue(const QString& AName, const QString& AValue) = 0;
    virtual void SetValue(const QString& AName, int32_t AValue) = 0;
    virtual void SetValue(const QString& AName, int64_t AValue) = 0;
    virtual void SetValue(const QString& AName, long double AValue) = 0;
    virtual void SetValue(const QString& AName, plat::Currency AValue) = 0;
    virtual void SetValue(const QString& AName, bool AValue) = 0;
    virtual void SetValue(const QString& AName, TDateTime AValue) = 0;
    virtual void SetValue(const QString& AName, const TJSON& AValue) = 0;
    virtual void SetValue(const QString& AName, const QByteArray& AValue) = 0;
    virtual void SetValue(const QString& AName, const QStringList& AValue) = 0;
    virtual void SetValue(const QString& AName, const QList<int32_t>& AValue) = 0;
    virtual void SetValue(const QString& AName, const QList<int64_t>& AValue) = 0;
    virtual void SetValue(const QString& AName, const QList<long double>& AValue) = 0;
    virtual void SetValue(const QString& AName, const QList<plat::Currency>& AValue) = 0;
    virtual void SetValue(const QString& AName, const QList<bool>& AValue) = 0;
    virtual void SetValue(const QString& AName, const QList<TDateTime>& AValue) = 0;

    virtual void LoadFromString(const QString& AJsonString) = 0;
    virtual QString ToString() const = 0;
    virtual void LoadFromFile(const QString& AFile) = 0;
    virtual void SaveToFile(const QString& AFile) const = 0;
    virtual void CopyFrom(const TJSON& ASource) = 0;
    virtual std::unique_ptr<TJSON> Clone() const = 0;
    virtual void Init(bool AArray) = 0;
    virtual bool TryParse(const QString& AData) = 0;
    virtual void Merge(const TJSON& ASource, TJsonMergeMethod AMethod) = 0;

    template <typename T>
    requires std::is_pointer_v<T>
    void Add(const QString& AName, T AValue) = delete;
    template <typename T>
    requires std::is_pointer_v<T>
    void SetValue(const QString& AName, T AValue) = delete;
};

// The one implementation of TJSON: a document over one node of our own node
// tree, which it frees on destruction when it owns it (FAutoFree).
class TJSON_Impl final : public TJSON {
public:
    TJSON_Impl() = default;
    ~TJSON_Impl() override;
    TJSON_Impl(const TJSON_Impl&) = delete;
    TJSON_Impl& operator=(const TJSON_Impl&) = delete;

    // A document over the given node, or over a new empty node when none is
    // given (which it then owns whatever the flag says).
    static std::unique_ptr<TJSON_Impl> CreateWrapper(TJsonNode* ANode, bool AOwns);

    QString ItemName() const override;
    TJsonType ItemType() const override;
    int Count() const override;

    std::unique_ptr<TJSON> ItemByIndex(int Index) const override;

    void Add(const QString& AName, const QString& AValue) override;
    void Add(const QString& AName, int32_t AValue) override;
    void Add(const QString& AName, int64_t AValue) override;
    void Add(const QString& AName, long double AValue) override;
    void Add(const QString& AName, plat::Currency AValue) override;
    void Add(const QString& AName, bool AValue) override;
    void Add(const QString& AName, TDateTime AValue) override;
    void Add(const QString& AName, std::unique_ptr<TJSON>&& AValue) override;
    void Add(const QString& AName, const QByteArray& AValue) override;
    void Add(std::unique_ptr<TJSON>&& AValue) override;
    void Add(const QString& AName, const QStringList& AValue) override;
    void Add(const QString& AName, const QList<int32_t>& AValue) override;
    void Add(const QString& AName, const QList<int64_t>& AValue) override;
    void Add(const QString& AName, const QList<long double>& AValue) override;
    void Add(const QString& AName, const QList<plat::Currency>& AValue) override;
    void Add(const QString& AName, const QList<bool>& AValue) override;
    void Add(const QString& AName, const QList<TDateTime>& AValue) override;

    bool GetValue(const QString& AName, QString& AValue) const override;
    bool GetValue(const QString& AName, int32_t& AValue) const override;
    bool GetValue(const QString& AName, int64_t& AValue) const override;
    bool GetValue(const QString& AName, long double& AValue) const override;
    bool GetValue(const QString& AName, plat::Currency& AValue) const override;
    bool GetValue(const QString& AName, bool& AValue) const override;
    bool GetValue(const QString& AName, TDateTime& AValue) const override;
    bool GetValue(const QString& AName, std::unique_ptr<TJSON>& AValue) const override;
    bool GetValue(const QString& AName, QByteArray& AValue) const override;
    bool GetValue(const QString& AName, TValue& AValue) const override;
    bool GetValue(const QString& AName, QStringList& AValue) const override;
    bool GetValue(const QString& AName, QList<int32_t>& AValue) const override;
    bool GetValue(const QString& AName, QList<int64_t>& AValue) const override;
    bool GetValue(const QString& AName, QList<long double>& AValue) const override;
    bool GetValue(const QString& AName, QList<plat::Currency>& AValue) const override;
    bool GetValue(const QString& AName, QList<bool>& AValue) const override;
    bool GetValue(const QString& AName, QList<TDateTime>& AValue) const override;

    void SetValue(const QString& AName, const QString& AValue) override;
    void SetValue(const QString& AName, int32_t AValue) override;
    void SetValue(const QString& AName, int64_t AValue) override;
    void SetValue(const QString& AName, long double AValue) override;
    void SetValue(const QString& AName, plat::Currency AValue) override;
    void SetValue(const QString& AName, bool AValue) override;
    void SetValue(const QString& AName, TDateTime AValue) override;
    void SetValue(const QString& AName, const TJSON& AValue) override;
    void SetValue(const QString& AName, const QByteArray& AValue) override;
    void SetValue(const QString& AName, const QStringList& AValue) override;
    void SetValue(const QString& AName, const QList<int32_t>& AValue) override;
    void SetValue(const QString& AName, const QList<int64_t>& AValue) override;
    void SetValue(const QString& AName, const QList<long double>& AValue) override;
    void SetValue(const QString& AName, const QList<plat::Currency>& AValue) override;
    void SetValue(const QString& AName, const QList<bool>& AValue) override;
    void SetValue(const QString& AName, const QList<TDateTime>& AValue) override;

    void LoadFromString(const QString& AJsonString) override;
    QString ToString() const override;
    void LoadFromFile(const QString& AFile) override;
    void SaveToFile(const QString& AFile) const override;
    void CopyFrom(const TJSON& ASource) override;
    std::unique_ptr<TJSON> Clone() const override;
    void Init(bool AArray) override;
    bool TryParse(const QString& AData) override;
    void Merge(const TJSON& ASource, TJsonMergeMethod AMethod) override;

    using TJSON::Add;
    using TJSON::SetValue;

private:
    static const TJsonNode& NodeOf(const TJSON& ADocument);
    // Takes the node out of this document, which is left without one.
    std::unique_ptr<TJsonNode> DetachNode();
    // The node that a consuming Add moves in: the argument's own node when
    // the argument owns it, else a copy, since the node stays in its parent.
    std::unique_ptr<TJsonNode> NodeToAdd(std::unique_ptr<TJSON>& AValue) const;
    // The new last child named AName; a node that is no object or array
    // becomes an object first.
    TJsonNode& NewMember(const QString& AName);
    // The member that GetValue and SetValue address: the first member of
    // that name, or the child at "[index]".
    TJsonNode* Find(const QString& AName) const;
    TJsonNode& Existing(const QString& AName) const;
    template <typename T, typename Store>
    void AddList(const QString& AName, const QList<T>& AValue, Store store);
    template <typename T, typename Convert>
    bool GetList(const QString& AName, QList<T>& AValue, Convert convert) const;

    TJsonNode* FJson = nullptr;
    bool FAutoFree = false;
};

// Makes a new document, which the caller frees: an empty array when AArray
// is true, otherwise an empty node that becomes an object with its first
// named Add (or an array with the first Add without a name).
std::unique_ptr<TJSON> JSONCreate(bool AArray);
