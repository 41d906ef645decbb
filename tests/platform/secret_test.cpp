/*
 * Tests protectSecret, unprotectSecret and isProtectedSecret against a per-user key file kept in a
 * temporary folder. Protected text round-trips and hides the password, and plain text passes
 * through. The key file is 32 bytes with owner-only permissions. Text under another key, damaged
 * text and a key that other users can reach are each refused with an Exception.
 */
#include "platform/exception.h"
#include "platform/secret.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace plat;

namespace {

// Points the per-user key folder at a temporary folder for one test.
class SecretTest : public ::testing::Test {
protected:
    // The key path follows XDG_CONFIG_HOME, so pointing it at the fresh temporary folder gives
    // each test a new key.
    void SetUp() override {
        m_old = qgetenv("XDG_CONFIG_HOME");
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(m_dir.path()));
    }
    void TearDown() override { qputenv("XDG_CONFIG_HOME", m_old); }

    QTemporaryDir m_dir;
    QByteArray m_old;
};

} // namespace

TEST_F(SecretTest, ProtectedTextRoundTripsAndHidesThePassword) {
    const QString plain = QStringLiteral("s3cret-密码");
    const QString stored = protectSecret(plain);
    EXPECT_TRUE(isProtectedSecret(stored));
    EXPECT_FALSE(stored.contains(QStringLiteral("s3cret")));
    EXPECT_NE(protectSecret(plain), stored); // a fresh nonce every time
    EXPECT_EQ(unprotectSecret(stored), plain);
    // An empty password is protected and restored as empty too.
    EXPECT_EQ(unprotectSecret(protectSecret(QString())), QString());
}

TEST_F(SecretTest, PlainTextIsTakenAsPlain) {
    // Text in braces and valid base64 text still count as plain and are returned as they are.
    for (const QString& plain : {QStringLiteral("postgres"), QString(), QStringLiteral("{secret}x"),
                                 QStringLiteral("c2VjcmV0")}) {
        EXPECT_FALSE(isProtectedSecret(plain));
        EXPECT_EQ(unprotectSecret(plain), plain);
    }
}

TEST_F(SecretTest, KeyFileIsPrivateToTheUser) {
    protectSecret(QStringLiteral("x"));
    const QFileInfo key(secretKeyPath());
    ASSERT_TRUE(key.exists());
    EXPECT_EQ(key.absoluteFilePath(), m_dir.filePath(QStringLiteral("quenby/secret.key")));
    EXPECT_EQ(key.size(), 32);
    // Qt sets the User flags beside the Owner flags for the current user's own file. Masking them
    // out leaves exactly owner read and write, which is mode 600.
    EXPECT_EQ(key.permissions() & ~(QFile::ReadUser | QFile::WriteUser),
              QFile::ReadOwner | QFile::WriteOwner);
}

TEST_F(SecretTest, TextOfAnotherKeyOrDamagedFails) {
    const QString stored = protectSecret(QStringLiteral("pw"));
    ASSERT_TRUE(QFile::remove(secretKeyPath())); // another user's key from now on

    try {
        unprotectSecret(stored);
        FAIL() << "decrypted under another key";
    } catch (const Exception& e) {
        EXPECT_TRUE(e.message().contains(QStringLiteral("无法解密"))) << e.message().toStdString();
    }
    // Text with the protected prefix that is not base64, or has only a few characters of base64,
    // also throws.
    EXPECT_THROW(unprotectSecret(QLatin1String(kSecretPrefix) + QStringLiteral("!!not base64")),
                 Exception);
    EXPECT_THROW(unprotectSecret(QLatin1String(kSecretPrefix) + QStringLiteral("AAAA")), Exception);
}

// As with a private ssh key: a key that other users can read, or whose folder
// they can enter, may be known to them and is not used.
TEST_F(SecretTest, AKeyThatOtherUsersCanReachIsRefused) {
    const QString stored = protectSecret(QStringLiteral("pw"));
    const QByteArray key = QFile::encodeName(secretKeyPath());
    const QByteArray folder = QFile::encodeName(QFileInfo(secretKeyPath()).absolutePath());
    struct Case {
        mode_t key;
        mode_t folder;
        bool refused;
    };
    // Any group or other bit on the key, or on its folder, refuses the key; this includes the
    // folder's enter bit alone, as in 0710. A key of 0400 or 0600 in a 0700 folder is accepted.
    const Case cases[] = {
        {0644, 0700, true}, {0640, 0700, true},  {0604, 0700, true},  {0600, 0755, true},
        {0600, 0710, true}, {0400, 0700, false}, {0600, 0700, false},
    };
    // The last case sets 0600 and 0700 again, so the temporary folder can be removed at the end.
    for (const Case& c : cases) {
        SCOPED_TRACE(
            QStringLiteral("key %1, folder %2").arg(c.key, 0, 8).arg(c.folder, 0, 8).toStdString());
        ASSERT_EQ(::chmod(key.constData(), c.key), 0);
        ASSERT_EQ(::chmod(folder.constData(), c.folder), 0);
        // Both reading and writing a secret must refuse the key under each refused mode.
        for (const auto& use : std::initializer_list<std::function<void()>>{
                 [&] { EXPECT_EQ(unprotectSecret(stored), QStringLiteral("pw")); },
                 [&] {
                     protectSecret(QStringLiteral("pw"));
                 }}) {
            try {
                use();
                EXPECT_FALSE(c.refused) << "a key that others can reach was used";
            } catch (const Exception& e) {
                EXPECT_TRUE(c.refused) << e.message().toStdString();
                EXPECT_EQ(
                    e.message(),
                    QStringLiteral("密钥文件[%1]或其所在目录的权限允许其他用户访问, 不能使用; "
                                   "请将文件权限改为600、目录权限改为700")
                        .arg(secretKeyPath()));
            }
        }
    }
}
