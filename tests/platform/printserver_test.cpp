#include "platform/exception.h"
#include "platform/printserver.h"

#include "cupstesting.h"

#include <QElapsedTimer>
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

// A print server that never answers, whether it takes the connection or
// never completes it, ends the printer list within the time the message
// states: connecting and waiting for the answer share it.
TEST(PrintServer, ASilentServerEndsThePrinterListWithinItsTime) {
    using Silent = testsupport::SilentPrintServer;
    struct Case {
        Silent::Kind kind;
        QString message;
    };
    for (const Case& c :
         {Case{Silent::NeverAnswers, QStringLiteral("无法读取打印机列表: "
                                                    "打印服务器[%1]在5秒内没有响应")},
          Case{Silent::BacklogFull, QStringLiteral("无法连接打印服务器[%1]: 5秒内没有响应")}}) {
        Silent silent(c.kind);
        ASSERT_FALSE(silent.address().isEmpty());
        QElapsedTimer clock;
        clock.start();
        try {
            installedPrinterNames();
            ADD_FAILURE() << "a list from " << silent.address().toStdString();
        } catch (const Exception& e) {
            EXPECT_EQ(e.message(), c.message.arg(silent.address()));
        }
        // The 5 seconds the message states, and a margin.
        EXPECT_LT(clock.elapsed(), 6500) << "waited " << clock.elapsed() << " ms";
    }
}
