/*
 * Builds the version dialog and chooses its message each time it is shown. showEvent runs
 * FormActivate, which parses the text kept by the last CheckVersion and compares the number with
 * kProgramVersion. The web address is a plain-text label styled as a link. An event filter turns a
 * left click on it into LabelWebMarlClick, which passes the address to the replaceable OpenUrl
 * function. ApplyLanguage only refreshes the texts; the message is chosen again on the next show.
 */
#include "settings/TVersionMarlMain.h"

#include <QDesktopServices>
#include <QEvent>
#include <QFrame>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QVBoxLayout>

#include "settings/QtText.h"
#include "settings/UiText.h"
#include "settings/VersionCheck.h"

namespace marl {

TVersionMarlMain::TVersionMarlMain(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("TVersionMarlMain"));
    setWindowTitle(QStringLiteral("Version"));
    setModal(true);
    // The default opens the address in the desktop's browser; a test can assign another function
    // before clicking to record the URL instead.
    OpenUrl = [](const QUrl& url) { return QDesktopServices::openUrl(url); };

    // Starts with the "latest" text; showEvent replaces it with the right message before the
    // dialog appears.
    PanelNewVersion = new QLabel(QString::fromStdString(UiText("vCap6070")), this);
    PanelNewVersion->setObjectName(QStringLiteral("PanelNewVersion"));
    PanelNewVersion->setAlignment(Qt::AlignCenter);
    PanelNewVersion->setTextFormat(Qt::PlainText);
    PanelNewVersion->setFrameShape(QFrame::StyledPanel);
    PanelNewVersion->setMinimumSize(320, 60);

    LabelWebMarl = new QLabel(WebSiteAddress(), this);
    LabelWebMarl->setObjectName(QStringLiteral("LabelWebMarl"));
    LabelWebMarl->setAlignment(Qt::AlignCenter);
    LabelWebMarl->setTextFormat(Qt::PlainText);
    LabelWebMarl->setCursor(Qt::PointingHandCursor);
    QFont linkFont = LabelWebMarl->font();
    linkFont.setUnderline(true);
    LabelWebMarl->setFont(linkFont);
    // Plain-text labels do not open links themselves, so the click is caught in eventFilter.
    LabelWebMarl->installEventFilter(this);

    BitBtnOk = new QPushButton(TextOf("vCap4140"), this);
    BitBtnOk->setObjectName(QStringLiteral("BitBtnOk"));
    BitBtnOk->setDefault(true);
    connect(BitBtnOk, &QPushButton::clicked, this, &QDialog::accept);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(PanelNewVersion, 1);
    layout->addWidget(LabelWebMarl);
    layout->addWidget(BitBtnOk, 0, Qt::AlignHCenter);
    // Fixed size that still follows the font size chosen in the setup dialog.
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

void TVersionMarlMain::FormActivate() {
    const auto remote = ParseReleaseNumber(RemoteVersionText());
    // Unparsable text counts as "old" too. For example, " 20234\n" parses to 20234 and gives
    // vCap6070, while "abc" or an empty text gives nullopt and vCap6080.
    const char* key = remote && *remote == kProgramVersion ? "vCap6070" : "vCap6080";
    PanelNewVersion->setText(QString::fromStdString(UiText(key)));
}

void TVersionMarlMain::LabelWebMarlClick() {
    OpenUrl(QUrl(WebSiteAddress()));
}

void TVersionMarlMain::ApplyLanguage() {
    PanelNewVersion->setText(QString::fromStdString(UiText("vCap6070")));
    BitBtnOk->setText(TextOf("vCap4140"));
}

void TVersionMarlMain::showEvent(QShowEvent* event) {
    // The message is chosen before the base class shows the dialog, so the old text is never
    // painted first.
    FormActivate();
    QDialog::showEvent(event);
}

bool TVersionMarlMain::eventFilter(QObject* watched, QEvent* event) {
    // Only a left-button release on the label counts; returning true consumes it, and every other
    // event goes on to QDialog.
    if (watched == LabelWebMarl && event->type() == QEvent::MouseButtonRelease &&
        static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
        LabelWebMarlClick();
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

}  // namespace marl
