#pragma once

#include <QString>

#include <cstdint>
#include <memory>
#include <vector>

// The types of a JSON node, in the order the JSON document reports them.
enum TJsonType : uint8_t {
    jtUnknown,
    jtNull,
    jtString,
    jtInteger,
    jtFloat,
    jtBoolean,
    jtDateTime,
    jtArray,
    jtObject,
};

// One node of a JSON tree: a name, a type, the value of that type and, for
// an array or an object, the ordered children. A node owns its children;
// every child knows its parent.
class TJsonNode {
public:
    TJsonNode() = default;
    TJsonNode(const TJsonNode&) = delete;
    TJsonNode& operator=(const TJsonNode&) = delete;

    const QString& name() const noexcept { return m_name; }
    void setName(QString name) { m_name = std::move(name); }
    TJsonType type() const noexcept { return m_type; }
    TJsonNode* parent() const noexcept { return m_parent; }
    bool isContainer() const noexcept { return m_type == jtArray || m_type == jtObject; }

    int count() const noexcept { return static_cast<int>(m_children.size()); }
    TJsonNode* child(int index) const { return m_children[static_cast<size_t>(index)].get(); }
    // The first member of an object that bears the name; an empty name and
    // the elements of an array are never found.
    TJsonNode* member(const QString& name) const;
    int indexOf(const TJsonNode* child) const;

    // The value; each reader is meaningful for its own type only.
    const QString& text() const noexcept { return m_text; }
    int64_t integer() const noexcept { return m_integer; }
    long double number() const noexcept { return m_number; }
    bool boolean() const noexcept { return m_integer != 0; }

    // A single value replaces the old value and drops every child.
    void setNull();
    void setString(QString text);
    void setInteger(int64_t value);
    void setFloat(long double value);
    void setBoolean(bool value);
    void setDateTime(long double days);
    // An array stays an array and an object an object with its children;
    // any other change of type drops the children and the single value.
    void setArray();
    void setObject();

    TJsonNode* append(std::unique_ptr<TJsonNode> child);
    // Replaces the children of an array or object at once.
    void setChildren(std::vector<std::unique_ptr<TJsonNode>> children);
    std::unique_ptr<TJsonNode> take(int index);

    // Type, value and children of a deep copy; the copy has no name.
    std::unique_ptr<TJsonNode> deepCopy() const;
    // Takes the type, value and children of a node that sits in no tree
    // (a copy, a freshly read text); this node keeps its name and its place.
    void takeContent(std::unique_ptr<TJsonNode> source);
    // Same type and value, and for arrays and objects children that are
    // equal pair by pair; names are not compared.
    bool deepEquals(const TJsonNode& other) const;

private:
    void setSingle(TJsonType type);

    QString m_name;
    QString m_text;
    long double m_number = 0;
    int64_t m_integer = 0;
    TJsonType m_type = jtUnknown;
    TJsonNode* m_parent = nullptr;
    std::vector<std::unique_ptr<TJsonNode>> m_children;
};
