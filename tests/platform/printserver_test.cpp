#include "platform/exception.h"
#include "platform/printserver.h"

#include "cupstesting.h"

#include <QTcpServer>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>

using namespace plat;

// No print server where the system names one: the message says what the
// system found there, not what the print library makes of it.
TEST(PrintServer, NoServerAtTheAddressNamesTheSystemsReason) {
    QTcpServer closed;
    ASSERT_TRUE(closed.listen(QHostAddress::LocalHost));
    const QString port = QString::number(closed.serverPort());
    closed.close();
    QTemporaryDir dir;
    const QString socket = dir.filePath(QStringLiteral("cups.sock"));
    struct Case {
        QString address;
        int code;
    };
    for (const Case& c :
         {Case{QStringLiteral("127.0.0.1:") + port, ECONNREFUSED}, Case{socket, ENOENT}}) {
        testsupport::UseCupsServer use(c.address);
        try {
            PrintServer server;
            ADD_FAILURE() << "connected to " << c.address.toStdString();
        } catch (const Exception& e) {
            EXPECT_EQ(e.message(),
                      QStringLiteral("无法连接打印服务器[%1]: %2")
                          .arg(c.address, QString::fromLocal8Bit(std::strerror(c.code))));
        }
    }
}
