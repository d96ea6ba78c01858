/*
 * Builds the program's small notices from one layout: a bold, centred, plain-text message above a
 * single centred OK button that accepts the dialog. Each maker function gives the notice its own
 * object name and caption. The database-path notice fills its message only when shown, asking its
 * function each time, so it names the folder current at that moment.
 */
#include "app/Notices.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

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
    // Plain text, so a path or message containing angle brackets is shown as written instead of
    // being read as markup.
    PanelStop->setTextFormat(Qt::PlainText);
    PanelStop->setMinimumSize(260, 48);
    QFont bigger = PanelStop->font();
    bigger.setBold(true);
    PanelStop->setFont(bigger);
    layout->addWidget(PanelStop, 1);
    auto* buttons = new QHBoxLayout;
    BitBtnOk = new QPushButton(QString::fromStdString(UiText("vCap4140")), this);
    BitBtnOk->setObjectName("BitBtnOk");
    BitBtnOk->setDefault(true);
    BitBtnOk->setMinimumWidth(90);
    buttons->addStretch(1);
    buttons->addWidget(BitBtnOk);
    buttons->addStretch(1);
    layout->addLayout(buttons);
    connect(BitBtnOk, &QPushButton::clicked, this, &QDialog::accept);
    setSizeGripEnabled(false);
}

NoticeDialog* MakeStopIndexNotice(QWidget* parent) {
    return new NoticeDialog("TStopIndexMain", QString::fromStdString(UiText("vCap1055")),
                            QString::fromStdString(UiText("vCap4180")), parent);
}

NoticeDialog* MakeStopSearchNotice(QWidget* parent) {
    return new NoticeDialog("TStopSearchMain", QString::fromStdString(UiText("vCap0105")),
                            QString::fromStdString(UiText("vCap4190")), parent);
}

NoticeDialog* MakeSuccessfulNotice(QWidget* parent) {
    return new NoticeDialog("TSuccessfulMain", "Successful !", "Successful !", parent);
}

TDBPathErrorMain::TDBPathErrorMain(std::function<std::string()> databasesFolder, QWidget* parent)
    : NoticeDialog("TDBPathErrorMain", "Database Path is Wrong ..", QString(), parent),
      m_databasesFolder(std::move(databasesFolder)) {
    // The folder path can be long, so wrapping lets the message break over lines and the wider
    // minimum gives it room.
    PanelStop->setWordWrap(true);
    PanelStop->setMinimumWidth(420);
}

void TDBPathErrorMain::showEvent(QShowEvent* event) {
    // Set on every show, before the base handler runs, so a folder changed since the last showing
    // appears in the text.
    PanelStop->setText(QStringLiteral("Warning: Database Path is Wrong .. \nChanging Database Path to: ") +
                       QString::fromStdString(m_databasesFolder()));
    NoticeDialog::showEvent(event);
}

}  // namespace marl
