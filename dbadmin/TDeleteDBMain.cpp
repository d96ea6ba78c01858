/*
 * Confirmation dialog for deleting one catalogue database. SetRow hands over the row, a show by
 * the program puts its name on the panel, and Ok deletes it through DeleteDatabase on the shared
 * catalogue, drops the held row and raises CatalogueDirty. Files that could not be removed are
 * reported by an Error thrown after the dialog has closed.
 */
#include "dbadmin/TDeleteDBMain.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QShowEvent>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "ui/AppState.h"
#include "ui/Modal.h"
#include "core/Error.h"
#include "core/RunState.h"
#include "dbadmin/DeleteDatabase.h"
#include "settings/UiText.h"
#include "views/IconSets.h"

namespace marl {

TDeleteDBMain::TDeleteDBMain(AppState& state, QWidget* parent) : QDialog(parent), m_state(state) {
    setObjectName("TDeleteDBMain");
    setWindowTitle("Delete Database");
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(6, 6, 6, 6);
    layout->setSpacing(6);
    PanelDelete = new QLabel(this);
    PanelDelete->setObjectName("PanelDelete");
    PanelDelete->setFrameStyle(QFrame::StyledPanel | QFrame::Raised);
    PanelDelete->setAlignment(Qt::AlignCenter);
    PanelDelete->setTextFormat(Qt::PlainText);
    PanelDelete->setMinimumHeight(56);
    QFont bold = PanelDelete->font();
    bold.setBold(true);
    PanelDelete->setFont(bold);
    layout->addWidget(PanelDelete, 1);

    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(8);
    BitBtnCancel = new QPushButton(this);
    BitBtnCancel->setObjectName("BitBtnCancel");
    SetButtonIcon(BitBtnCancel, ButtonImage::Cancel);
    BitBtnOk = new QPushButton(this);
    BitBtnOk->setObjectName("BitBtnOk");
    SetButtonIcon(BitBtnOk, ButtonImage::Ok);
    for (QPushButton* b : {BitBtnCancel, BitBtnOk}) {
        b->setMinimumSize(75, 30);
        // Auto-default is off on both buttons and Ok is the default, so Enter presses Ok wherever
        // focus is.
        b->setAutoDefault(false);
    }
    BitBtnOk->setDefault(true);
    buttons->addStretch(1);
    buttons->addWidget(BitBtnCancel);
    buttons->addWidget(BitBtnOk);
    layout->addLayout(buttons);
    setFixedSize(319, 114);

    connect(BitBtnCancel, &QPushButton::clicked, this, &TDeleteDBMain::BitBtnCancelClick);
    connect(BitBtnOk, &QPushButton::clicked, this, [this] { RunHandler(this, [this] { BitBtnOkClick(); }); });
    ApplyLanguage();
    // Set after ApplyLanguage, so this literal title replaces the translated one until
    // ApplyLanguage runs again.
    setWindowTitle("Delete Database");
}

void TDeleteDBMain::ApplyLanguage() {
    setWindowTitle(QString::fromStdString(HelpText("vHlp1020")));
    BitBtnCancel->setText(QString::fromStdString(UiText("vCap4130")));
    BitBtnOk->setText(QString::fromStdString(UiText("vCap4140")));
}

void TDeleteDBMain::showEvent(QShowEvent* event) {
    // Spontaneous show events come from the window system, e.g. restoring a minimized window, so
    // only a show by the program refreshes the name.
    if (!event->spontaneous()) FormShow();
    QDialog::showEvent(event);
}

void TDeleteDBMain::FormShow() {
    if (m_row) PanelDelete->setText(QString::fromStdString(m_row->NameDatabase));
}

void TDeleteDBMain::BitBtnCancelClick() {
    reject();
}

void TDeleteDBMain::BitBtnOkClick() {
    // Cleared first; with no row nothing is deleted, the flag stays false and the dialog stays
    // open.
    AppRunState().CatalogueDirty = false;
    if (!m_row) return;
    const DeleteOutcome outcome = DeleteDatabase(m_state.Catalogue, m_row->RealName);
    // Reset so that a later Ok without a new SetRow does nothing.
    m_row.reset();
    AppRunState().CatalogueDirty = true;
    if (!outcome.FilesLeft.empty()) {
        std::string left;
        for (const std::string& path : outcome.FilesLeft) left += "\n" + path;
        // The dialog closes before the throw, so the error reaches the caller with the database
        // already gone; each path is listed on its own line.
        accept();
        throw Error("The database was deleted, but these files could not be removed:" + left);
    }
    accept();
}

}  // namespace marl
