/*
 * Builds a fixed-size dialog with two labelled line edits, prefilled with default paths, and a
 * centred Ok button that accepts it. ApplyLanguage fills the caption, labels and button from
 * UiText keys. It must run after the widgets exist, since it dereferences them. SearchText and
 * ReplaceText then read the edits back as UTF-8 strings.
 */
#include "views/TChangePathMain.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "settings/UiText.h"
#include "views/IconSets.h"

namespace marl {

namespace {

// UiText returns std::string bytes, which fromStdString reads as UTF-8.
QString Text(const char* key) {
    return QString::fromStdString(UiText(key));
}

}  // namespace

TChangePathMain::TChangePathMain(QWidget* parent) : QDialog(parent) {
    setObjectName("TChangePathMain");
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(12, 12, 12, 12);
    layout->setSpacing(4);
    // Fixed size that still follows the length of translated texts.
    layout->setSizeConstraint(QLayout::SetFixedSize);

    LabelSearch = new QLabel(this);
    LabelSearch->setObjectName("LabelSearch");
    // "Z:\\" and "C:\\" are only the starting texts; whatever the user types replaces them.
    PathOriginal = new QLineEdit(QStringLiteral("Z:\\"), this);
    PathOriginal->setObjectName("PathOriginal");
    LabelReplace = new QLabel(this);
    LabelReplace->setObjectName("LabelReplace");
    PathReplace = new QLineEdit(QStringLiteral("C:\\"), this);
    PathReplace->setObjectName("PathReplace");
    // With a buddy, an "&" mnemonic in the translated label text moves focus to its edit.
    LabelSearch->setBuddy(PathOriginal);
    LabelReplace->setBuddy(PathReplace);
    for (QLineEdit* edit : {PathOriginal, PathReplace}) edit->setMinimumWidth(360);

    layout->addWidget(LabelSearch);
    layout->addWidget(PathOriginal);
    layout->addSpacing(8);
    layout->addWidget(LabelReplace);
    layout->addWidget(PathReplace);
    layout->addSpacing(12);

    auto* buttons = new QHBoxLayout;
    BitBtnOk = new QPushButton(this);
    BitBtnOk->setObjectName("BitBtnOk");
    // As the default button, Enter in either edit presses Ok and so accepts the dialog.
    BitBtnOk->setDefault(true);
    BitBtnOk->setMinimumWidth(90);
    SetButtonIcon(BitBtnOk, ButtonImage::Ok);
    // Equal stretches on both sides keep the button centred as the dialog's width follows the
    // texts.
    buttons->addStretch(1);
    buttons->addWidget(BitBtnOk);
    buttons->addStretch(1);
    layout->addLayout(buttons);

    ApplyLanguage();
    connect(BitBtnOk, &QPushButton::clicked, this, &TChangePathMain::BitBtnOkClick);
}

void TChangePathMain::ApplyLanguage() {
    setWindowTitle(Text("vCap9100"));
    LabelSearch->setText(Text("vCap9110"));
    LabelReplace->setText(Text("vCap9120"));
    BitBtnOk->setText(Text("vCap4140"));
}

void TChangePathMain::BitBtnOkClick() {
    accept();
}

std::string TChangePathMain::SearchText() const {
    return PathOriginal->text().toStdString();
}

std::string TChangePathMain::ReplaceText() const {
    return PathReplace->text().toStdString();
}

}  // namespace marl
