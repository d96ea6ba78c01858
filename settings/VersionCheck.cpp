/*
 * Asks the product's web site for its current release number and hands the result to the version
 * dialog. CheckVersion builds the "/versionf" address and calls FetchUrl, which does one blocking
 * GET and reports any failure through the presenter's ShowError. If the body parses as a release
 * number, it is kept in a process-wide string, and then the dialog is opened. The dialog reads
 * that string back through RemoteVersionText when it is shown, so the string must be set before
 * ShowModal runs.
 */
#include "settings/VersionCheck.h"

#include <QCoreApplication>
#include <QDialog>
#include <QEventLoop>
#include <QMessageBox>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSslConfiguration>
#include <QTimer>
#include <memory>
#include <utility>

#include "core/RunState.h"
#include "settings/TVersionMarlMain.h"

#ifndef MARL_WEB_SITE
#error "MARL_WEB_SITE (the product's web site, https://host) must be defined by the build"
#endif

namespace marl {

namespace {

// Holds the last accepted answer; CheckVersion clears it first and sets it only after the body
// parses, so any failure leaves it empty.
QString& RemoteVersion() {
    static QString text;
    return text;
}

// A server's answer quoted in a message: short, one line.
QString Quoted(const QString& body) {
    constexpr qsizetype kMaxShown = 40;
    // Cuts to 40 characters before simplified() turns line breaks and runs of blanks into single
    // spaces. The ellipsis is added only when the original body was longer than 40.
    QString shown = body.left(kMaxShown).simplified();
    if (body.size() > kMaxShown) shown += QStringLiteral("…");
    return QStringLiteral("\"") + shown + QStringLiteral("\"");
}

QString FailureMessage(const QNetworkReply& reply, bool timedOut, int timeoutMs) {
    // Checked first: the abort that the timer triggers leaves the reply with a cancellation error,
    // which says less than this. A 20000 ms limit shows as "20 seconds", and 2500 ms as "2.5".
    if (timedOut) {
        return QStringLiteral("No complete answer from %1 within %2 seconds")
            .arg(reply.url().toString(), QString::number(timeoutMs / 1000.0));
    }
    // Name resolution, connection and TLS failures arrive here with Qt's own description.
    if (reply.error() != QNetworkReply::NoError) return reply.errorString();
    const QVariant status = reply.attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (!status.isValid()) return QStringLiteral("No HTTP answer from %1").arg(reply.url().toString());
    // Statuses Qt does not treat as errors (2xx other than 200, redirects): still failures.
    return QStringLiteral("%1 answered with HTTP status %2 %3")
        .arg(reply.url().toString(), QString::number(status.toInt()),
             reply.attribute(QNetworkRequest::HttpReasonPhraseAttribute).toString())
        .trimmed();
}

}  // namespace

QString WebSiteAddress() {
    // The macro must expand to a string literal, because QStringLiteral needs one.
    return QStringLiteral(MARL_WEB_SITE);
}

VersionCheckPresenter DefaultVersionCheckPresenter(QWidget* parent) {
    VersionCheckPresenter presenter;
    presenter.ShowError = [parent](const QString& text) {
        // Plain text keeps any quoted server answer from being read as markup.
        QMessageBox box(QMessageBox::Critical, QCoreApplication::applicationName(), text, QMessageBox::Ok, parent);
        box.setTextFormat(Qt::PlainText);
        box.exec();
    };
    presenter.ShowModal = [](QDialog& dialog) { dialog.exec(); };
    return presenter;
}

const QString& RemoteVersionText() {
    return RemoteVersion();
}

// Signs, inner blanks and non-ASCII digits are all rejected. For example, " 20234\n" trims to
// "20234" and gives 20234, while "20 234" and "+5" give nullopt.
std::optional<int> ParseReleaseNumber(const QString& text) {
    const QString digits = text.trimmed();
    // Nine digits always fit an int; a release number is far shorter.
    if (digits.isEmpty() || digits.size() > 9) return std::nullopt;
    int value = 0;
    for (QChar c : digits) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9')) return std::nullopt;
        // Nine digits at most means value stays below 1000000000, well inside int.
        value = value * 10 + (c.unicode() - u'0');
    }
    return value;
}

QString FetchUrl(const QUrl& url, const VersionEndpoint& endpoint,
                 const std::function<void(const QString&)>& showError) {
    QNetworkAccessManager manager;
    QNetworkRequest request(url);
    // One request: a redirect is an answer other than 200, not a second request.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
    // VerifyPeer makes the TLS handshake fail on a certificate that does not check out, instead of
    // going on.
    tls.setPeerVerifyMode(QSslSocket::VerifyPeer);
    // A non-empty list replaces the system authorities entirely rather than adding to them.
    if (!endpoint.CaCertificates.isEmpty()) tls.setCaCertificates(endpoint.CaCertificates);
    request.setSslConfiguration(tls);

    // Declared after the manager so that the reply is destroyed first.
    std::unique_ptr<QNetworkReply> reply(manager.get(request));
    bool timedOut = false;
    QEventLoop loop;
    QTimer limit;
    limit.setSingleShot(true);
    // Aborting makes the reply emit finished, which ends the loop below.
    QObject::connect(&limit, &QTimer::timeout, &loop, [&] {
        timedOut = true;
        reply->abort();
    });
    QObject::connect(reply.get(), &QNetworkReply::finished, &loop, &QEventLoop::quit);
    // The reply can already be finished, for example after an immediate failure; then no loop or
    // timer runs at all.
    if (!reply->isFinished()) {
        // The local loop still delivers timer events; holding DialogOpen keeps the schedule
        // timer from starting an index run inside the check, which is meant to block.
        RunState& state = AppRunState();
        const bool wasDialogOpen = std::exchange(state.DialogOpen, true);
        // The limit starts only once the loop is about to run, and it covers the whole transfer,
        // not just the connection.
        limit.start(endpoint.TimeoutMs);
        // User input is not processed while the loop runs, so nothing can be clicked during the
        // check.
        loop.exec(QEventLoop::ExcludeUserInputEvents);
        limit.stop();
        // The earlier value is restored rather than cleared, in case a dialog was already open.
        state.DialogOpen = wasDialogOpen;
    }

    // A missing status attribute converts to 0, so the 200 check below also catches a reply with
    // no HTTP answer.
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (timedOut || reply->error() != QNetworkReply::NoError || status != 200) {
        showError(QStringLiteral("Error: ") + FailureMessage(*reply, timedOut, endpoint.TimeoutMs));
        return {};
    }
    // Returned untrimmed; ParseReleaseNumber does the trimming.
    return QString::fromUtf8(reply->readAll());
}

void CheckVersion(TVersionMarlMain& dialog, const VersionEndpoint& endpoint, const VersionCheckPresenter& presenter) {
    RemoteVersion().clear();
    QUrl url = endpoint.BaseUrl;
    QString basePath = url.path();
    while (basePath.endsWith(QLatin1Char('/'))) basePath.chop(1);
    url.setPath(basePath + QStringLiteral("/versionf"));

    const QString body = FetchUrl(url, endpoint, presenter.ShowError);
    // Covers both a failure FetchUrl has already reported and a 200 answer with an empty body;
    // neither opens the dialog.
    if (body.isEmpty()) return;
    if (!ParseReleaseNumber(body)) {
        presenter.ShowError(
            QStringLiteral("Error: The answer of %1 is not a release number: %2").arg(url.toString(), Quoted(body)));
        return;
    }
    // Stored as received; FormActivate parses it again when the dialog is shown.
    RemoteVersion() = body;
    presenter.ShowModal(dialog);
}

}  // namespace marl
