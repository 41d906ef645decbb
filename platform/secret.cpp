/*
 * Encrypts secrets with libsodium's secretbox under a per-user key file. userKey reads that key,
 * or on first use makes the folder and a fresh key file. It refuses a key that others may read,
 * and any key not exactly crypto_secretbox_KEYBYTES long. protectSecret and unprotectSecret each
 * fetch the key, use it for one call, and wipe it and the plain bytes before returning. A stored
 * text is kSecretPrefix, then Base64 of the nonce followed by the MAC and cipher text.
 */
#include "secret.h"

#include "exception.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <sodium.h>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace plat {
namespace {

// Overwrites a buffer that held a secret before it is freed. The buffer must
// not be shared, or its data would be detached and the copy wiped.
void wipe(QByteArray& bytes) {
    if (!bytes.isEmpty()) {
        sodium_memzero(bytes.data(), size_t(bytes.size()));
    }
}

void initSodium() {
    if (sodium_init() < 0) {
        throw Exception(QStringLiteral("密码保护库初始化失败"));
    }
}

QByteArray readKeyFile(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return {};
    }
    // Reads one byte more than a key, so a longer file fails the size check in userKey instead of
    // being cut down to a key.
    return file.read(crypto_secretbox_KEYBYTES + 1);
}

// Makes the key file with a fresh random key unless another process made it
// first; O_EXCL keeps a second writer from replacing a key in use.
void createKeyFile(const QString& path) {
    const QByteArray native = QFile::encodeName(path);
    // Mode 0600 applies only to a file made here. EEXIST means another process made it first, and
    // the caller then reads that process's key.
    const int fd = ::open(native.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) {
        if (errno == EEXIST) {
            return;
        }
        throw Exception(QStringLiteral("无法创建密钥文件[%1]").arg(path));
    }
    unsigned char key[crypto_secretbox_KEYBYTES];
    crypto_secretbox_keygen(key);
    const ssize_t written = ::write(fd, key, sizeof key);
    sodium_memzero(key, sizeof key);
    // The key must be fully written and synced to disk. Otherwise the partial file is removed, so
    // the next call makes a new key instead of reading a damaged one.
    const bool ok = written == static_cast<ssize_t>(sizeof key) && ::fsync(fd) == 0;
    ::close(fd);
    if (!ok) {
        ::unlink(native.constData());
        throw Exception(QStringLiteral("无法写入密钥文件[%1]").arg(path));
    }
}

// Like a private ssh key, a key that other users can read (or whose folder
// they can enter) is refused rather than quietly tightened: they may already
// know it, and the operator has to see that.
void checkPrivate(const QString& path) {
    struct stat file {};
    struct stat folder {};
    const bool known =
        ::stat(QFile::encodeName(path).constData(), &file) == 0 &&
        ::stat(QFile::encodeName(QFileInfo(path).absolutePath()).constData(), &folder) == 0;
    // Any group or other bit on the file or its folder refuses the key: a file of mode 0640 has
    // S_IRGRP, which lies within S_IRWXG.
    if (known && ((file.st_mode | folder.st_mode) & (S_IRWXG | S_IRWXO)) != 0) {
        throw Exception(QStringLiteral("密钥文件[%1]或其所在目录的权限允许其他用户访问, 不能使用; "
                                       "请将文件权限改为600、目录权限改为700")
                            .arg(path));
    }
}

QByteArray userKey() {
    initSodium();
    const QString path = secretKeyPath();
    QByteArray key = readKeyFile(path);
    if (!key.isEmpty()) {
        try {
            // The key is wiped before the refusal propagates, so its bytes are not left in freed
            // memory.
            checkPrivate(path);
        } catch (...) {
            wipe(key);
            throw;
        }
    } else {
        const QString folder = QFileInfo(path).absolutePath();
        if (!QDir().mkpath(folder)) {
            throw Exception(QStringLiteral("无法创建密钥目录[%1]").arg(folder));
        }
        // Narrows the folder to owner-only (0700), whether mkpath made it or it was already there.
        QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        createKeyFile(path);
        // The key is read back from disk rather than kept from generation, since another process
        // may have made the file first and its key is the one in use.
        key = readKeyFile(path);
    }
    // An existing empty key file reads as empty and goes through the create branch. There
    // createKeyFile stops at EEXIST, and the re-read size of 0 is reported as damage.
    if (key.size() != crypto_secretbox_KEYBYTES) {
        wipe(key);
        throw Exception(QStringLiteral("密钥文件[%1]已损坏").arg(path));
    }
    return key;
}

} // namespace

QString secretKeyPath() {
    QString base = qEnvironmentVariable("XDG_CONFIG_HOME");
    // An empty or relative XDG_CONFIG_HOME is ignored in favour of ~/.config.
    if (base.isEmpty() || !QDir::isAbsolutePath(base)) {
        base = QDir::homePath() + QStringLiteral("/.config");
    }
    return base + QStringLiteral("/quenby/secret.key");
}

bool isProtectedSecret(const QString& stored) {
    return stored.startsWith(QLatin1String(kSecretPrefix));
}

QString protectSecret(const QString& plain) {
    QByteArray key = userKey();
    QByteArray message = plain.toUtf8();
    // For an 8-byte password the box is 24 nonce bytes, 16 MAC bytes and 8 cipher bytes, 48 in
    // all, which Base64 turns into 64 characters.
    QByteArray box(crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES + message.size(),
                   Qt::Uninitialized);
    auto* nonce = reinterpret_cast<unsigned char*>(box.data());
    // A fresh random nonce for each call gives the same password a different stored text each
    // time; one nonce must not be used twice with the same key.
    randombytes_buf(nonce, crypto_secretbox_NONCEBYTES);
    crypto_secretbox_easy(nonce + crypto_secretbox_NONCEBYTES,
                          reinterpret_cast<const unsigned char*>(message.constData()),
                          static_cast<unsigned long long>(message.size()), nonce,
                          reinterpret_cast<const unsigned char*>(key.constData()));
    wipe(message);
    wipe(key);
    return QLatin1String(kSecretPrefix) + QString::fromLatin1(box.toBase64());
}

QString unprotectSecret(const QString& stored) {
    if (!isProtectedSecret(stored)) {
        // A text without the prefix is returned as it is, and no key file is read or made.
        return stored;
    }
    const auto decoded = QByteArray::fromBase64Encoding(
        stored.mid(qsizetype(std::char_traits<char>::length(kSecretPrefix))).toLatin1(),
        QByteArray::AbortOnBase64DecodingErrors);
    const qsizetype overhead = crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES;
    // A box shorter than the nonce plus the MAC cannot hold a message. It is rejected before
    // userKey, so damaged text neither reads nor creates the key file.
    if (!decoded || decoded.decoded.size() < overhead) {
        throw Exception(QStringLiteral("保存的密码已损坏, 请重新输入密码"));
    }
    QByteArray key = userKey();
    const QByteArray& box = decoded.decoded;
    const auto* nonce = reinterpret_cast<const unsigned char*>(box.constData());
    QByteArray message(box.size() - overhead, Qt::Uninitialized);
    // The length given covers the MAC and the cipher text, everything after the nonce. The call
    // returns 0 only when the MAC matches this key.
    const bool opened =
        crypto_secretbox_open_easy(
            reinterpret_cast<unsigned char*>(message.data()), nonce + crypto_secretbox_NONCEBYTES,
            static_cast<unsigned long long>(box.size() - crypto_secretbox_NONCEBYTES), nonce,
            reinterpret_cast<const unsigned char*>(key.constData())) == 0;
    wipe(key);
    if (!opened) {
        throw Exception(QStringLiteral("保存的密码无法解密(密钥不符或数据已损坏), 请重新输入密码"));
    }
    QString plain = QString::fromUtf8(message);
    wipe(message);
    return plain;
}

} // namespace plat
