#pragma once
// The version check: one HTTPS GET of "/versionf" on the product's web site, whose body is
// the current release number in decimal. Certificate verification is always on; only
// status 200 counts. Runs on the user-interface thread and blocks user input until the
// request ends (a local event loop that excludes user-input events keeps the network going).

#include <QList>
#include <QSslCertificate>
#include <QString>
#include <QUrl>
#include <functional>
#include <optional>

class QDialog;
class QWidget;

namespace marl {

class TVersionMarlMain;

// The running program's release number; the web site answers with the current one.
inline constexpr int kProgramVersion = 20234;

// The product's web site ("https://host"), one build setting (MARL_WEB_SITE) used both for
// the request and for the link of the version dialog.
QString WebSiteAddress();

// Where the check asks and whom it trusts. Production uses the defaults.
struct VersionEndpoint {
    // Scheme and host (and port) of the web site; the path "/versionf" is appended.
    QUrl BaseUrl = QUrl(WebSiteAddress());
    // Certificate authorities to trust, replacing the system store; empty = the system store.
    QList<QSslCertificate> CaCertificates;
    // Whole-request limit in milliseconds; an answer not complete by then is a failure.
    int TimeoutMs = 20000;
};

// How the check's results reach the user. The default shows real modal windows; tests
// substitute functions that record what would be shown.
struct VersionCheckPresenter {
    // The "Error: …" message box.
    std::function<void(const QString& text)> ShowError;
    // Opens the version dialog modally.
    std::function<void(QDialog& dialog)> ShowModal;
};

// Message box (plain text, never rich text: the message may quote what the server sent)
// and QDialog::exec(), both parented to `parent`.
VersionCheckPresenter DefaultVersionCheckPresenter(QWidget* parent);

// The body of the last successful check; empty before any check and after a failed one.
const QString& RemoteVersionText();

// The release number in a version answer: decimal digits, optionally surrounded by blanks
// or a line break (servers often end the file with one); nullopt for anything else.
std::optional<int> ParseReleaseNumber(const QString& text);

// The fetch routine: one GET of `url`. Returns the body when the server answers with status
// 200; on any failure (name resolution, connection, TLS, status, transfer, time limit) calls
// `showError` with "Error: " + the failure's message and returns an empty text.
QString FetchUrl(const QUrl& url, const VersionEndpoint& endpoint,
                 const std::function<void(const QString&)>& showError);

// The check run by the setup dialog's "Check for a new version of Marl" button: fetches
// BaseUrl + "/versionf", keeps the body as the remote version text and, when it is not
// empty, opens `dialog` through the presenter. An empty body shows nothing; a body that is
// not a release number shows "Error: …" and no dialog.
void CheckVersion(TVersionMarlMain& dialog, const VersionEndpoint& endpoint, const VersionCheckPresenter& presenter);

}  // namespace marl
