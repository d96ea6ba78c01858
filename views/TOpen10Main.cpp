/*
 * Shows the open-limit notice on NoticeDialog, with fixed English texts, an Ok icon and a fixed
 * size.
 */
#include "views/TOpen10Main.h"

#include <QLabel>
#include <QLayout>
#include <QPushButton>

#include "views/IconSets.h"

namespace marl {

TOpen10Main::TOpen10Main(QWidget* parent) : NoticeDialog("TOpen10Main", QString(), QString(), parent) {
    ApplyLanguage();
    SetButtonIcon(BitBtnOk, ButtonImage::Ok);
    layout()->setSizeConstraint(QLayout::SetFixedSize);
    // Drops every existing connection from BitBtnOk to this dialog, so a click runs only
    // BitBtnOkClick.
    disconnect(BitBtnOk, nullptr, this, nullptr);
    connect(BitBtnOk, &QPushButton::clicked, this, &TOpen10Main::BitBtnOkClick);
}

void TOpen10Main::ApplyLanguage() {
    setWindowTitle(QStringLiteral("Open more than 10 Items ?"));
    PanelStop->setText(QStringLiteral("No More than 10 Items can be Opened !"));
    BitBtnOk->setText(QStringLiteral("&Ok"));
}

void TOpen10Main::BitBtnOkClick() {
    accept();
}

}  // namespace marl
