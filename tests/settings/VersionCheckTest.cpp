// The version check against a real TLS server on 127.0.0.1 whose certificate is generated
// at run time; the client trusts exactly that certificate (or, where a case says so, only
// the system store or another generated certificate).

#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QHostAddress>
#include <QLabel>
#include <QMouseEvent>
#include <QProcess>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslKey>
#include <QSslServer>
#include <QSslSocket>
#include <QTcpServer>
#include <QTemporaryDir>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/RunState.h"
#include "settings/Language.h"
#include "settings/TVersionMarlMain.h"
#include "settings/UiText.h"
#include "settings/VersionCheck.h"

namespace marl {
namespace {

// One QApplication for the whole test program, destroyed before static destruction.
class QtEnvironment : public ::testing::Environment {
public:
    // argc and argv are static because QApplication keeps referring to them for its whole
    // lifetime.
    void SetUp() override {
        static int argc = 1;
        static char name[] = "marl_version_tests";
        static char* argv[] = {name, nullptr};
        m_app = std::make_unique<QApplication>(argc, argv);
    }
    void TearDown() override { m_app.reset(); }

private:
    std::unique_ptr<QApplication> m_app;
};
// Google Test takes ownership of the environment; the variable only makes the registration run
// during static initialisation.
const auto* const kQtEnvironment = ::testing::AddGlobalTestEnvironment(new QtEnvironment);

struct Identity {
    QSslCertificate Certificate;
    QSslKey Key;
};

// A self-signed certificate for 127.0.0.1 made by the openssl tool.
Identity MakeIdentity(const QString& folder, const QString& name) {
    const QString keyFile = folder + "/" + name + ".key";
    const QString certFile = folder + "/" + name + ".crt";
    QProcess openssl;
    openssl.setProcessChannelMode(QProcess::MergedChannels);
    openssl.start("openssl", {"req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes",
                              "-days", "2", "-subj", "/CN=127.0.0.1", "-addext", "subjectAltName=IP:127.0.0.1",
                              "-keyout", keyFile, "-out", certFile});
    // On failure the returned identity has a null certificate, and SetUpTestSuite's assertions
    // stop the suite.
    if (!openssl.waitForFinished(30000) || openssl.exitCode() != 0) {
        ADD_FAILURE() << "openssl req failed: " << openssl.readAll().toStdString();
        return Identity{QSslCertificate(), QSslKey()};
    }
    QFile key(keyFile);
    QFile cert(certFile);
    if (!key.open(QIODevice::ReadOnly) || !cert.open(QIODevice::ReadOnly)) {
        ADD_FAILURE() << "cannot read the generated key or certificate";
        return Identity{QSslCertificate(), QSslKey()};
    }
    return {QSslCertificate(cert.readAll(), QSsl::Pem), QSslKey(key.readAll(), QSsl::Ec, QSsl::Pem)};
}

// A one-route HTTPS server on 127.0.0.1 in this thread: every request gets the same answer
// (or none at all when silent). It records the request line of each request it reads.
class LocalHttpsServer {
public:
    // VerifyNone keeps the server from asking the client for a certificate. Port 0 lets the system
    // choose a free port, which BaseUrl reads back.
    explicit LocalHttpsServer(const Identity& identity) {
        QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
        tls.setLocalCertificate(identity.Certificate);
        tls.setPrivateKey(identity.Key);
        tls.setPeerVerifyMode(QSslSocket::VerifyNone);
        m_server.setSslConfiguration(tls);
        // In the server certificate test, a client that refuses the certificate leaves no request
        // line here.
        QObject::connect(&m_server, &QSslServer::pendingConnectionAvailable, [this] { Accept(); });
        EXPECT_TRUE(m_server.listen(QHostAddress::LocalHost, 0)) << m_server.errorString().toStdString();
    }

    // Content-Length and Connection: close tell the client where the body ends.
    void Answer(int status, const QByteArray& reason, const QByteArray& body) {
        m_response = "HTTP/1.1 " + QByteArray::number(status) + " " + reason +
                     "\r\nContent-Type: text/plain\r\nContent-Length: " + QByteArray::number(body.size()) +
                     "\r\nConnection: close\r\n\r\n" + body;
    }
    // Every request gets this 301, whatever its path.
    void Redirect(const QByteArray& location) {
        m_response = "HTTP/1.1 301 Moved Permanently\r\nLocation: " + location +
                     "\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
    }
    // With no response set, requests are still read and recorded but never answered.
    void Silent() { m_response.reset(); }

    QUrl BaseUrl() const { return QUrl(QStringLiteral("https://127.0.0.1:%1").arg(m_server.serverPort())); }
    const std::vector<QByteArray>& RequestLines() const { return m_requestLines; }
    // The schedule-blocking flag as it stood while each request was being answered.
    const std::vector<bool>& DialogOpenDuringRequest() const { return m_dialogOpenDuringRequest; }

private:
    // Each socket gets its own shared buffer, held by the lambda, so a request that arrives in
    // several pieces is joined before it is parsed.
    void Accept() {
        while (m_server.hasPendingConnections()) {
            auto* socket = qobject_cast<QSslSocket*>(m_server.nextPendingConnection());
            if (!socket) continue;
            auto buffer = std::make_shared<QByteArray>();
            QObject::connect(socket, &QSslSocket::readyRead, socket, [this, socket, buffer] {
                buffer->append(socket->readAll());
                // The request is handled only once its blank line after the headers, "\r\n\r\n",
                // has arrived.
                if (!buffer->contains("\r\n\r\n")) return;
                // The part before the first CRLF, for example "GET /versionf HTTP/1.1".
                m_requestLines.push_back(buffer->left(buffer->indexOf("\r\n")));
                m_dialogOpenDuringRequest.push_back(AppRunState().DialogOpen);
                // Cleared so that a second request on the same socket starts from empty.
                buffer->clear();
                if (m_response) {
                    socket->write(*m_response);
                    // The write is queued before the disconnect, so the answer goes out before the
                    // socket closes.
                    socket->disconnectFromHost();
                }
            });
        }
    }

    QSslServer m_server;
    // Empty means silent.
    std::optional<QByteArray> m_response;
    std::vector<QByteArray> m_requestLines;
    std::vector<bool> m_dialogOpenDuringRequest;
};

// What the check would have shown.
struct Shown {
    std::vector<QString> Errors;
    std::vector<QString> Dialogs;  // the dialog's message each time it was opened
};

// The callbacks hold a reference to shown, so the presenter must not outlive it; Check uses both
// within one call.
VersionCheckPresenter Recording(Shown& shown) {
    VersionCheckPresenter presenter;
    presenter.ShowError = [&shown](const QString& text) { shown.Errors.push_back(text); };
    // Shows the real dialog without a nested modal loop, so that its show handler picks the message.
    presenter.ShowModal = [&shown](QDialog& dialog) {
        dialog.show();
        // Processing events lets the dialog's show handler fill in the message before the label is
        // read.
        QCoreApplication::processEvents();
        shown.Dialogs.push_back(dialog.findChild<QLabel*>("PanelNewVersion")->text());
        dialog.hide();
    };
    return presenter;
}

class VersionCheckTest : public ::testing::Test {
protected:
    // Both certificates are made once per suite, in the temporary folder.
    static void SetUpTestSuite() {
        s_folder = std::make_unique<QTemporaryDir>();
        ASSERT_TRUE(s_folder->isValid());
        s_trusted = MakeIdentity(s_folder->path(), "trusted");
        s_stranger = MakeIdentity(s_folder->path(), "stranger");
        ASSERT_FALSE(s_trusted->Certificate.isNull());
        ASSERT_FALSE(s_stranger->Certificate.isNull());
    }
    static void TearDownTestSuite() {
        s_trusted.reset();
        s_stranger.reset();
        s_folder.reset();
    }

    void SetUp() override { ResetLang(); }
    void TearDown() override { ResetLang(); }

    // Trusts only the given certificate and allows 10 seconds per check.
    VersionEndpoint TrustingOnly(const LocalHttpsServer& server, const QSslCertificate& certificate) {
        VersionEndpoint endpoint;
        endpoint.BaseUrl = server.BaseUrl();
        endpoint.CaCertificates = {certificate};
        endpoint.TimeoutMs = 10000;
        return endpoint;
    }

    // Every check in a test uses the fixture's single dialog.
    Shown Check(const VersionEndpoint& endpoint) {
        Shown shown;
        CheckVersion(m_dialog, endpoint, Recording(shown));
        return shown;
    }

    static inline std::unique_ptr<QTemporaryDir> s_folder;
    // Made once the application exists: Qt's TLS backend must not start before it.
    static inline std::optional<Identity> s_trusted;
    static inline std::optional<Identity> s_stranger;
    TVersionMarlMain m_dialog;
};

// Only an exact match with "20234" counts as latest; any other release number, higher or lower,
// gives the old message.
TEST_F(VersionCheckTest, ReleaseNumberChoosesTheMessage) {
    struct Case {
        QByteArray Body;
        const char* Expected;
    };
    const Case cases[] = {
        {"20234", "You have the latest version of Marl"},
        {"20240", "Your version of Marl is Old !"},
        {"20100", "Your version of Marl is Old !"},  // older is "old" too: equality only
        {"20234\n", "You have the latest version of Marl"},
    };
    LocalHttpsServer server(*s_trusted);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Body.toStdString());
        server.Answer(200, "OK", c.Body);
        const Shown shown = Check(TrustingOnly(server, s_trusted->Certificate));
        EXPECT_TRUE(shown.Errors.empty()) << shown.Errors.front().toStdString();
        ASSERT_EQ(shown.Dialogs.size(), 1u);
        EXPECT_EQ(shown.Dialogs[0].toStdString(), c.Expected);
        // RemoteVersionText keeps the body as received, so for "20234\n" it still ends with the
        // line feed, even though the message treats it as latest.
        EXPECT_EQ(RemoteVersionText(), QString::fromUtf8(c.Body));
    }
    // One server answers every case, and each check sends exactly one request.
    ASSERT_EQ(server.RequestLines().size(), std::size(cases));
    EXPECT_EQ(server.RequestLines()[0].toStdString(), "GET /versionf HTTP/1.1");
    // The check blocks scheduled index runs while it waits, and only while it waits.
    EXPECT_TRUE(server.DialogOpenDuringRequest()[0]);
    EXPECT_FALSE(AppRunState().DialogOpen);
}

TEST_F(VersionCheckTest, FailuresShowAnErrorAndNoDialog) {
    struct Case {
        const char* Name;
        std::function<void(LocalHttpsServer&)> Arrange;
        const char* MessagePart;
    };
    // The 301 case proves that the redirect is not followed, since its status shows up in the
    // error; a body that is not a bare number is quoted in the error.
    const Case cases[] = {
        {"404", [](LocalHttpsServer& s) { s.Answer(404, "Not Found", "no such page"); }, "Not Found"},
        {"500", [](LocalHttpsServer& s) { s.Answer(500, "Internal Server Error", "20234"); }, "Internal Server Error"},
        {"redirect is not followed", [](LocalHttpsServer& s) { s.Redirect("https://127.0.0.1:1/versionf"); }, "301"},
        {"not a release number", [](LocalHttpsServer& s) { s.Answer(200, "OK", "<b>20240</b>"); }, "<b>20240</b>"},
    };
    LocalHttpsServer server(*s_trusted);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        c.Arrange(server);
        const Shown shown = Check(TrustingOnly(server, s_trusted->Certificate));
        ASSERT_EQ(shown.Errors.size(), 1u);
        EXPECT_TRUE(shown.Errors[0].startsWith("Error: ")) << shown.Errors[0].toStdString();
        EXPECT_TRUE(shown.Errors[0].contains(c.MessagePart)) << shown.Errors[0].toStdString();
        EXPECT_TRUE(shown.Dialogs.empty());
        // After a failed check no remote version text is kept.
        EXPECT_TRUE(RemoteVersionText().isEmpty());
    }
    EXPECT_EQ(server.RequestLines().size(), std::size(cases));  // one request per check
}

TEST_F(VersionCheckTest, ServerCertificateMustBeTrusted) {
    // The server presents the stranger certificate, which neither client setting trusts.
    LocalHttpsServer server(*s_stranger);
    server.Answer(200, "OK", "20234");
    VersionEndpoint otherCertificate = TrustingOnly(server, s_trusted->Certificate);
    VersionEndpoint systemStore = TrustingOnly(server, s_trusted->Certificate);
    systemStore.CaCertificates.clear();  // the production setting: a self-signed server is refused
    for (const auto& endpoint : {otherCertificate, systemStore}) {
        const Shown shown = Check(endpoint);
        ASSERT_EQ(shown.Errors.size(), 1u);
        EXPECT_TRUE(shown.Errors[0].startsWith("Error: ")) << shown.Errors[0].toStdString();
        EXPECT_TRUE(shown.Dialogs.empty());
    }
    // Both checks fail during the TLS handshake, before the HTTP request is sent.
    EXPECT_TRUE(server.RequestLines().empty()) << "a request was sent over an unverified connection";
}

// The first check leaves remote version text behind, so the second check can show that an empty
// body clears it.
TEST_F(VersionCheckTest, EmptyBodyShowsNothing) {
    LocalHttpsServer server(*s_trusted);
    server.Answer(200, "OK", "20234");
    Check(TrustingOnly(server, s_trusted->Certificate));
    ASSERT_FALSE(RemoteVersionText().isEmpty());

    server.Answer(200, "OK", "");
    const Shown shown = Check(TrustingOnly(server, s_trusted->Certificate));
    EXPECT_TRUE(shown.Errors.empty());
    EXPECT_TRUE(shown.Dialogs.empty());
    EXPECT_TRUE(RemoteVersionText().isEmpty());  // the previous answer is gone
}

TEST_F(VersionCheckTest, NoAnswerOrNoServerEndsInAnError) {
    LocalHttpsServer silent(*s_trusted);
    silent.Silent();
    VersionEndpoint endpoint = TrustingOnly(silent, s_trusted->Certificate);
    // The short limit lets the test tell the timeout from the 5-second bound below.
    endpoint.TimeoutMs = 500;
    QElapsedTimer clock;
    clock.start();
    Shown shown = Check(endpoint);
    EXPECT_LT(clock.elapsed(), 5000) << "the time limit did not end the request";
    ASSERT_EQ(shown.Errors.size(), 1u);
    EXPECT_TRUE(shown.Errors[0].startsWith("Error: No complete answer")) << shown.Errors[0].toStdString();
    // The request did reach the server, so what failed was the wait for the answer.
    EXPECT_EQ(silent.RequestLines().size(), 1u);

    // A port nobody listens on: take a free one and close it again.
    QTcpServer probe;
    // Port 0 gets a free port; closing the probe leaves nothing listening there, so the connection
    // is refused.
    ASSERT_TRUE(probe.listen(QHostAddress::LocalHost, 0));
    endpoint.BaseUrl = QUrl(QStringLiteral("https://127.0.0.1:%1").arg(probe.serverPort()));
    probe.close();
    shown = Check(endpoint);
    ASSERT_EQ(shown.Errors.size(), 1u);
    EXPECT_TRUE(shown.Errors[0].startsWith("Error: ")) << shown.Errors[0].toStdString();
    EXPECT_TRUE(shown.Dialogs.empty());
}

TEST_F(VersionCheckTest, MessagesFollowTheAppliedLanguage) {
    QFile german(QStringLiteral(MARL_BIN_DIR "/lang/Deutsch.txt"));
    ASSERT_TRUE(german.open(QIODevice::ReadOnly));
    // Applying the German file swaps the texts in the shared tables, and the check's messages come
    // from those tables.
    ApplyLanguageText(german.readAll().toStdString());

    LocalHttpsServer server(*s_trusted);
    server.Answer(200, "OK", "20234");
    Shown shown = Check(TrustingOnly(server, s_trusted->Certificate));
    // 20300 is not the current release number, so this check gives the old message.
    server.Answer(200, "OK", "20300");
    const Shown old = Check(TrustingOnly(server, s_trusted->Certificate));
    ASSERT_EQ(shown.Dialogs.size(), 1u);
    ASSERT_EQ(old.Dialogs.size(), 1u);
    EXPECT_EQ(shown.Dialogs[0].toStdString(), "Sie haben die neueste Version von Marl");
    EXPECT_EQ(old.Dialogs[0].toStdString(), "Ihre Version von Marl ist veraltet!");
}

TEST_F(VersionCheckTest, LinkShowsAndOpensTheWebSite) {
    std::vector<QUrl> opened;
    // The replacement records the URL instead of opening a browser and reports success.
    m_dialog.OpenUrl = [&opened](const QUrl& url) {
        opened.push_back(url);
        return true;
    };
    QLabel* link = m_dialog.findChild<QLabel*>("LabelWebMarl");
    ASSERT_NE(link, nullptr);
    EXPECT_EQ(link->text(), WebSiteAddress());
    EXPECT_TRUE(WebSiteAddress().startsWith("https://"));

    const QPointF inside(2, 2);
    // Only a release is sent, with no press before it, and the label opens the site on that alone.
    QMouseEvent release(QEvent::MouseButtonRelease, inside, link->mapToGlobal(inside), Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    // sendEvent delivers the release at once, so the URL is recorded before the assertion.
    QCoreApplication::sendEvent(link, &release);
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0], QUrl(WebSiteAddress()));
}

}  // namespace
}  // namespace marl
