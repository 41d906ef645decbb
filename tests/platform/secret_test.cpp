#include "platform/exception.h"
#include "platform/secret.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace plat;

namespace {

// Points the per-user key folder at a temporary folder for one test.
class SecretTest : public ::testing::Test {
protected:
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
    EXPECT_EQ(unprotectSecret(protectSecret(QString())), QString());
}

TEST_F(SecretTest, PlainTextIsTakenAsPlain) {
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
    EXPECT_THROW(unprotectSecret(QLatin1String(kSecretPrefix) + QStringLiteral("!!not base64")),
                 Exception);
    EXPECT_THROW(unprotectSecret(QLatin1String(kSecretPrefix) + QStringLiteral("AAAA")), Exception);
}
