/*
 * Builds the small notice dialogs. NoticeDialog puts one bold, centred, plain-text label above a
 * single centred default button that accepts the dialog. The keyed notices keep their caption and
 * text keys, so ApplyLanguage can read all three texts again through TextOf. A notice made without
 * keys keeps the texts it was built with. TDBPathErrorMain leaves its label empty until showEvent,
 * where it asks its callback for the folder on each show.
 */
#include "ui/Notices.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "settings/QtText.h"
#include "settings/UiText.h"

namespace marl {

NoticeDialog::NoticeDialog(const QString& className, const QString& caption, const QString& text, QWidget* parent)
    : QDialog(parent) {
    setObjectName(className);
    setWindowTitle(caption);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(12, 12, 12, 12);
    layout->setSpacing(12);
    PanelStop = new QLabel(text, this);
    PanelStop->setObjectName("PanelStop");
    PanelStop->setAlignment(Qt::AlignCenter);
    // Plain text, so a folder name or translated text is never read as markup.
    PanelStop->setTextFormat(Qt::PlainText);
    PanelStop->setMinimumSize(260, 48);
    QFont bigger = PanelStop->font();
    bigger.setBold(true);
    PanelStop->setFont(bigger);
    layout->addWidget(PanelStop, 1);
    auto* buttons = new QHBoxLayout;
    // This is the same key that ApplyLanguage reads again for the button.
    BitBtnOk = new QPushButton(QString::fromStdString(UiText("vCap4140")), this);
    BitBtnOk->setObjectName("BitBtnOk");
    BitBtnOk->setDefault(true);
    BitBtnOk->setMinimumWidth(90);
    buttons->addStretch(1);
    buttons->addWidget(BitBtnOk);
    buttons->addStretch(1);
    layout->addLayout(buttons);
    // Accepting is the button's only action; the result code is QDialog::Accepted.
    connect(BitBtnOk, &QPushButton::clicked, this, &QDialog::accept);
    setSizeGripEnabled(false);
}

void NoticeDialog::SetTextKeys(const char* captionKey, const char* textKey) {
    m_captionKey = captionKey;
    m_textKey = textKey;
}

void NoticeDialog::ApplyLanguage() {
    // A notice without both keys, such as the success notice, returns here and keeps its fixed
    // texts.
    if (!m_captionKey || !m_textKey) return;
    setWindowTitle(TextOf(m_captionKey));
    PanelStop->setText(TextOf(m_textKey));
    BitBtnOk->setText(TextOf("vCap4140"));
}

namespace {

NoticeDialog* MakeKeyedNotice(const char* className, const char* captionKey, const char* textKey, QWidget* parent) {
    // The texts are looked up once for the first display, and the keys are kept so a later
    // language change can repeat the lookup.
    auto* notice = new NoticeDialog(className, TextOf(captionKey), TextOf(textKey), parent);
    notice->SetTextKeys(captionKey, textKey);
    return notice;
}

}  // namespace

NoticeDialog* MakeStopIndexNotice(QWidget* parent) {
    return MakeKeyedNotice("TStopIndexMain", "vCap1055", "vCap4180", parent);
}

NoticeDialog* MakeStopSearchNotice(QWidget* parent) {
    return MakeKeyedNotice("TStopSearchMain", "vCap0105", "vCap4190", parent);
}

NoticeDialog* MakeSuccessfulNotice(QWidget* parent) {
    return new NoticeDialog("TSuccessfulMain", "Successful !", "Successful !", parent);
}

TDBPathErrorMain::TDBPathErrorMain(std::function<std::string()> databasesFolder, QWidget* parent)
    : NoticeDialog("TDBPathErrorMain", "Database Path is Wrong ..", QString(), parent),
      m_databasesFolder(std::move(databasesFolder)) {
    // A folder path can be long, so the label wraps it instead of widening the dialog past 420
    // pixels.
    PanelStop->setWordWrap(true);
    PanelStop->setMinimumWidth(420);
}

void TDBPathErrorMain::showEvent(QShowEvent* event) {
    // The text is rebuilt on every show so that it names the folder in use at that moment. The
    // base handler runs after the label is filled.
    PanelStop->setText(QStringLiteral("Warning: Database Path is Wrong .. \nChanging Database Path to: ") +
                       QString::fromStdString(m_databasesFolder()));
    NoticeDialog::showEvent(event);
}

}  // namespace marl
