#pragma once

#include "platform/exception.h"

#include <QString>

#include <functional>

namespace testsupport {

// The message of the failure the action raises, or "(no error)".
inline QString messageOf(const std::function<void()>& action) {
    try {
        action();
    } catch (const plat::Exception& e) {
        return e.message();
    }
    return QStringLiteral("(no error)");
}

} // namespace testsupport
