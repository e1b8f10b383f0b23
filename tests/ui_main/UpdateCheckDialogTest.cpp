// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/UpdateCheckDialog.h"

#include "ModalAnswerer.h"
#include "config/UpdateCheck.h"
#include "tests/support/ConfigDataFolder.h"
#include "ui/AboutBox.h"

#include <QLabel>
#include <QNetworkProxy>
#include <QPushButton>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <filesystem>
#include <memory>

namespace quorandel::testing {
namespace {

// A one-page HTTP server on 127.0.0.1: answers every request with the given status and body, or not at
// all; records the request lines it received.
class LocalUpdateServer : public QObject {
public:
    LocalUpdateServer() {
        // Port 0 lets the system choose a free port; url() reads back the one it took.
        server_.listen(QHostAddress::LocalHost, 0);
        connect(&server_, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket* socket = server_.nextPendingConnection()) {
                // The request is collected until the header ends with a blank line, and only its
                // first line is recorded.
                connect(socket, &QTcpSocket::readyRead, socket, [this, socket] {
                    buffer_ += socket->readAll();
                    if (!buffer_.contains("\r\n\r\n"))
                        return;
                    requests.push_back(QString::fromLatin1(buffer_.left(buffer_.indexOf("\r\n"))));
                    buffer_.clear();
                    // With answer false the request is recorded but never answered and the socket
                    // stays open, so the client has to give up on its own.
                    if (!answer)
                        return;
                    // Content-Length matches the body, and the connection is closed after it, so
                    // the client knows where the reply ends.
                    socket->write("HTTP/1.1 " + QByteArray::number(status) +
                                  " Whatever\r\nContent-Type: text/plain\r\n" + "Content-Length: " +
                                  QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n" + body);
                    socket->disconnectFromHost();
                });
            }
        });
    }
    std::string url() const { return "http://127.0.0.1:" + std::to_string(server_.serverPort()); }

    // Set by a test before it starts a check; requests is read afterwards.
    int status = 200;
    QByteArray body;
    bool answer = true;
    QStringList requests;

private:
    QTcpServer server_;
    QByteArray buffer_;
};

class UpdateCheckDialogTest : public QObject {
    Q_OBJECT

private:
    // Built in init and destroyed in cleanup in reverse order. The About box is made from the
    // check dialog, so it goes first.
    std::unique_ptr<ConfigDataFolder> data;
    std::unique_ptr<LocalUpdateServer> server;
    std::string updateUrl;
    std::vector<QUrl> opened;
    std::unique_ptr<ui::UpdateCheckDialog> check;
    std::unique_ptr<ui::AboutBox> about;

    // Runs a check from the About box, answering what it shows; returns what it showed.
    std::vector<ModalAnswerer::Seen> runCheck(std::vector<ModalAnswerer::Action> actions,
                                              int timeoutMs = 10000) {
        // Created before the click, so its polling catches the first box the check opens.
        ModalAnswerer answerer(std::move(actions));
        QSignalSpy finished(check.get(), &ui::UpdateCheckDialog::checkFinished);
        about->show();
        QTest::mouseClick(about->updateButton(), Qt::LeftButton);
        // The signal may already have fired during the click. A check that never finishes only
        // warns here; the caller's assertions then fail.
        if (finished.isEmpty() && !finished.wait(timeoutMs))
            qWarning("the check did not finish");
        return answerer.seen();
    }

private slots:
    void initTestCase() { QNetworkProxy::setApplicationProxy(QNetworkProxy::NoProxy); }
    void init() {
        data = std::make_unique<ConfigDataFolder>();
        server = std::make_unique<LocalUpdateServer>();
        updateUrl = server->url();
        opened.clear();
        const auto openUrl = [this](const QUrl& url) {
            opened.push_back(url);
            return true;
        };
        check = std::make_unique<ui::UpdateCheckDialog>(
            ui::UpdateCheckDialog::Services{Version{1, 6}, [this] { return updateUrl; }, openUrl});
        about = std::make_unique<ui::AboutBox>(*check, openUrl);
    }
    void cleanup() {
        about.reset();
        check.reset();
        server.reset();
        data.reset();
    }

    // The program claims version 1.6 (the qrdv value 1.06 is treated as the same version). An
    // equal or older value is up to date; a missing key or garbage finds no version; a non-number,
    // a 70 KiB body or status 500 counts as a failed contact.
    void replyGivesItsNotice_data() {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("notice");
        QTest::newRow("same") << 200 << QByteArray("tlv=2.00\r\nqrdv=1.06\r\n")
                              << "Your program is the newest official version.";
        QTest::newRow("older") << 200 << QByteArray("qrdv=1.05")
                               << "Your program is the newest official version.";
        QTest::newRow("missing key") << 200 << QByteArray("tlv=1.07\r\nvnv=3.0")
                                     << "Unable to find an official version";
        QTest::newRow("garbage") << 200 << QByteArray("<html>\x01\x02</html>")
                                 << "Unable to find an official version";
        QTest::newRow("no number") << 200 << QByteArray("qrdv=soon") << "Unable to contact website";
        QTest::newRow("too large") << 200 << QByteArray(70 * 1024, 'x') << "Unable to contact website";
        QTest::newRow("server error") << 500 << QByteArray("qrdv=1.07") << "Unable to contact website";
    }
    void replyGivesItsNotice() {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(QString, notice);
        server->status = status;
        server->body = body;
        const auto seen = runCheck({ModalAnswerer::click(QMessageBox::Ok)});
        QCOMPARE(seen.size(), std::size_t(1));
        QCOMPARE(seen[0].text, notice);
        // The request path is the fixed one whatever the reply.
        QCOMPARE(server->requests, QStringList{"GET /cms/update.php HTTP/1.1"});
        // The About box hides once the check is over, and nothing is written anywhere.
        QVERIFY(!about->isVisible());
        QVERIFY(about->updateButton()->isEnabled());
        QVERIFY(QApplication::overrideCursor() == nullptr);
        // The data folder stays empty after a check.
        QVERIFY(std::filesystem::is_empty(data->dir().path()));
    }

    void newerVersionOffersOnlyOurOwnPage() {
        // 1.7 is newer than 1.6; the address in the reply must not be the page opened.
        server->body = "qrdv=1.7=http://elsewhere.example/\r\n";
        const auto seen = runCheck({[](QWidget* modal) {
            auto* dialog = qobject_cast<ui::UpdateCheckDialog*>(modal);
            QVERIFY(dialog);
            QCOMPARE(dialog->windowTitle(), QString("Check for Update"));
            QCOMPARE(dialog->messageLabel()->text(),
                     QString("A newer official version of the program has been found."));
            dialog->openWebsiteButton()->click();
        }});
        QCOMPARE(seen.size(), std::size_t(1));
        QCOMPARE(opened, std::vector<QUrl>{QUrl(kHomePageUrl)});
    }

    void checkRunsInTheBackgroundWithABusyCursor() {
        server->answer = false;
        ModalAnswerer answerer({ModalAnswerer::click(QMessageBox::Ok)});
        QSignalSpy finished(check.get(), &ui::UpdateCheckDialog::checkFinished);
        about->show();
        QTest::mouseClick(about->updateButton(), Qt::LeftButton);
        // The request has arrived but gets no answer, so the check is still running.
        QTRY_COMPARE(server->requests.size(), 1);
        QVERIFY(check->busy());
        QVERIFY(!about->updateButton()->isEnabled());
        QVERIFY(QApplication::overrideCursor() && QApplication::overrideCursor()->shape() == Qt::WaitCursor);
        // No answer at all: the check gives up on its own.
        QVERIFY(finished.wait(kUpdateTimeoutMs + 20000));
        QCOMPARE(answerer.seen().at(0).text, QString("Unable to contact website"));
        QVERIFY(QApplication::overrideCursor() == nullptr);
        QVERIFY(about->updateButton()->isEnabled());
    }

    void nothingListeningIsUnableToContact() {
        const std::string closed = server->url();
        // Destroying the server frees its port, so the old address has nothing listening.
        server.reset();
        updateUrl = closed;
        const auto seen = runCheck({ModalAnswerer::click(QMessageBox::Ok)});
        QCOMPARE(seen.at(0).text, QString("Unable to contact website"));
    }

    void requestAddressKeepsTheFixedPath_data() {
        QTest::addColumn<QString>("updateUrl");
        QTest::addColumn<QString>("request");
        // An empty UPDATE_URL uses kUpdateEndpoint as it is.
        QTest::newRow("ours") << "" << QString(kUpdateEndpoint);
        // Only the scheme, host and port of the setting are kept; the path, query and fragment
        // give way to /cms/update.php. Anything other than an http or https address gives an empty
        // URL.
        QTest::newRow("host and port") << "http://127.0.0.1:8080"
                                       << "http://127.0.0.1:8080/cms/update.php";
        QTest::newRow("path and query dropped") << "https://updates.example.org/x/y?z=1#f"
                                                << "https://updates.example.org/cms/update.php";
        QTest::newRow("not http") << "ftp://example.org"
                                  << "";
        QTest::newRow("no address") << "just words"
                                    << "";
    }
    void requestAddressKeepsTheFixedPath() {
        QFETCH(QString, updateUrl);
        QFETCH(QString, request);
        QCOMPARE(ui::UpdateCheckDialog::requestUrl(updateUrl.toStdString()).toString(), request);
    }

    void badUpdateUrlIsNamed() {
        updateUrl = "ftp://example.org";
        const auto seen = runCheck({ModalAnswerer::click(QMessageBox::Ok)});
        // An unusable setting is named in the message, and no request is sent.
        QVERIFY2(seen.at(0).text.contains("UPDATE_URL"), qPrintable(seen.at(0).text));
        QVERIFY(server->requests.isEmpty());
    }
};

} // namespace

// Listed under its class name in uiMainTestClasses.
std::unique_ptr<QObject> makeUpdateCheckDialogTest() {
    return std::make_unique<UpdateCheckDialogTest>();
}

} // namespace quorandel::testing

#include "UpdateCheckDialogTest.moc"
