// Feeds arbitrary bytes to the JSON file decoder and reader: they must refuse
// or accept them without crashing, hanging or reading out of bounds. What is
// accepted must write and read back to the same document, and every typed
// read of its members must either convert or fail with an error.
#include "framework/json.h"
#include "framework/jsontext.h"

#include "platform/exception.h"

#include <cstdlib>

namespace {

void readMembers(const TJSON& json) {
    for (int i = 0; i < json.Count(); ++i) {
        const QString name = QStringLiteral("[%1]").arg(i);
        QString text;
        int64_t integer = 0;
        long double number = 0;
        bool boolean = false;
        TDateTime dateTime;
        QByteArray bytes;
        TValue value;
        std::unique_ptr<TJSON> copy;
        json.GetValue(name, text);
        json.GetValue(name, integer);
        json.GetValue(name, number);
        json.GetValue(name, boolean);
        json.GetValue(name, dateTime);
        json.GetValue(name, bytes);
        json.GetValue(name, value);
        json.GetValue(name, copy);
        try {
            plat::Currency amount;
            json.GetValue(name, amount);
        } catch (const plat::Exception&) {
        }
        try {
            QList<int64_t> integers;
            json.GetValue(name, integers);
        } catch (const plat::Exception&) {
        }
        try {
            QList<TDateTime> dates;
            json.GetValue(name, dates);
        } catch (const plat::Exception&) {
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const QString text = jsontext::decodeFile(bytes);

    const auto json = JSONCreate(false);
    if (!json->TryParse(text)) {
        return 0;
    }
    readMembers(*json);

    // A float that is a whole number reads back as an integer, so the text
    // is stable from its second writing on.
    const QString first = json->ToString();
    const auto again = JSONCreate(false);
    again->LoadFromString(first);
    const QString second = again->ToString();
    again->LoadFromString(second);
    if (again->ToString() != second) {
        std::abort();
    }

    // The file form reads back to the same document; only a text with a
    // lone surrogate cannot be written as UTF-8.
    TJsonNode node;
    jsontext::parse(second, node);
    QByteArray file;
    try {
        file = jsontext::fileBytes(node);
    } catch (const plat::Exception&) {
        return 0;
    }
    TJsonNode reread;
    jsontext::parse(jsontext::decodeFile(file), reread);
    if (jsontext::compact(reread) != second) {
        std::abort();
    }
    return 0;
}
