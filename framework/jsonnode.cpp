/*
 * Implements the node tree's structural operations: lookup by name or by identity, typed setters
 * that all reset the node through setSingle, moving children in and out while keeping each child's
 * parent pointer current, and deep copy, content transfer and comparison.
 */
#include "jsonnode.h"

TJsonNode* TJsonNode::member(const QString& name) const {
    // Only objects are searched, and an empty name matches nothing; when names repeat, the first
    // member in order wins.
    if (m_type != jtObject || name.isEmpty()) {
        return nullptr;
    }
    for (const auto& child : m_children) {
        if (child->m_name == name) {
            return child.get();
        }
    }
    return nullptr;
}

int TJsonNode::indexOf(const TJsonNode* child) const {
    // Compares addresses, so only that very node counts, not an equal one; a node that is no child
    // here gives -1.
    for (size_t i = 0; i < m_children.size(); ++i) {
        if (m_children[i].get() == child) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

void TJsonNode::setSingle(TJsonType type) {
    // Every setter goes through here, so a node never keeps the children or the value of its
    // previous type.
    m_children.clear();
    m_text.clear();
    m_number = 0;
    m_integer = 0;
    m_type = type;
}

void TJsonNode::setNull() {
    setSingle(jtNull);
}

void TJsonNode::setString(QString text) {
    setSingle(jtString);
    m_text = std::move(text);
}

void TJsonNode::setInteger(int64_t value) {
    setSingle(jtInteger);
    m_integer = value;
}

void TJsonNode::setFloat(long double value) {
    setSingle(jtFloat);
    m_number = value;
}

void TJsonNode::setBoolean(bool value) {
    setSingle(jtBoolean);
    // A Boolean lives in m_integer as 1 or 0, which boolean() tests against zero.
    m_integer = value ? 1 : 0;
}

void TJsonNode::setDateTime(long double days) {
    setSingle(jtDateTime);
    m_number = days;
}

void TJsonNode::setArray() {
    // Calling setArray on an array is harmless and keeps its children; only a real change of type
    // clears them.
    if (m_type != jtArray) {
        setSingle(jtArray);
    }
}

void TJsonNode::setObject() {
    if (m_type != jtObject) {
        setSingle(jtObject);
    }
}

TJsonNode* TJsonNode::append(std::unique_ptr<TJsonNode> child) {
    // The returned pointer stays valid as long as this node owns the child.
    child->m_parent = this;
    m_children.push_back(std::move(child));
    return m_children.back().get();
}

void TJsonNode::setChildren(std::vector<std::unique_ptr<TJsonNode>> children) {
    m_children = std::move(children);
    for (const auto& child : m_children) {
        child->m_parent = this;
    }
}

std::unique_ptr<TJsonNode> TJsonNode::take(int index) {
    // index must name an existing child; the child leaves with no parent and belongs to the caller
    // from then on.
    auto it = m_children.begin() + index;
    std::unique_ptr<TJsonNode> child = std::move(*it);
    m_children.erase(it);
    child->m_parent = nullptr;
    return child;
}

std::unique_ptr<TJsonNode> TJsonNode::deepCopy() const {
    auto copy = std::make_unique<TJsonNode>();
    copy->m_text = m_text;
    copy->m_number = m_number;
    copy->m_integer = m_integer;
    copy->m_type = m_type;
    copy->m_children.reserve(m_children.size());
    for (const auto& child : m_children) {
        // append returns the new child, which then gets the original's name; only the root of the
        // copy stays unnamed.
        copy->append(child->deepCopy())->m_name = child->m_name;
    }
    return copy;
}

void TJsonNode::takeContent(std::unique_ptr<TJsonNode> source) {
    m_text = std::move(source->m_text);
    m_number = source->m_number;
    m_integer = source->m_integer;
    m_type = source->m_type;
    // setChildren repoints each moved child's parent at this node; the name and parent of this
    // node are left alone.
    setChildren(std::move(source->m_children));
}

bool TJsonNode::deepEquals(const TJsonNode& other) const {
    if (m_type != other.m_type) {
        return false;
    }
    switch (m_type) {
    case jtString:
        return m_text == other.m_text;
    case jtInteger:
    case jtBoolean:
        return m_integer == other.m_integer;
    case jtFloat:
    case jtDateTime:
        return m_number == other.m_number;
    case jtArray:
    case jtObject:
        if (m_children.size() != other.m_children.size()) {
            return false;
        }
        for (size_t i = 0; i < m_children.size(); ++i) {
            // Children are compared in order, so two objects with the same members in another
            // order differ.
            if (!m_children[i]->deepEquals(*other.m_children[i])) {
                return false;
            }
        }
        return true;
    case jtUnknown:
    case jtNull:
        return true;
    }
    // Reached only for a type value outside the enumeration.
    return false;
}
