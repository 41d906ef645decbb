#pragma once

#include <QString>

namespace plat {

// Protection of a stored secret (the database password) with a random key
// kept per user in $XDG_CONFIG_HOME/quenby/secret.key (else
// ~/.config/quenby/), made with mode 0600 on first use.
//
// A protected text is kSecretPrefix followed by Base64 of nonce and cipher
// text; any other text is taken as a plain secret.
inline constexpr const char* kSecretPrefix = "{secretbox}";

bool isProtectedSecret(const QString& stored);
QString protectSecret(const QString& plain);
// The plain secret of a protected text, or the text itself when it is plain.
// A text protected under another key, or damaged, raises plat::Exception.
QString unprotectSecret(const QString& stored);
// Path of the key file of the current user.
QString secretKeyPath();

} // namespace plat
