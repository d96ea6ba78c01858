/*
 * Keeps one process-wide answer for test dialogs and one for choosers. While an answer is set,
 * ShowModal and ChooseFile hand the dialog, or the chooser's kind and caption, to it instead of
 * waiting for a person. Setting an empty function brings back the real dialogs.
 */
#include "app/Modal.h"

#include <QCoreApplication>
#include <QDialog>
#include <QFileDialog>
#include <QMessageBox>

namespace marl {

namespace {

ModalAnswer& Answer() {
    static ModalAnswer answer;
    return answer;
}

ChooserAnswer& Chooser() {
    static ChooserAnswer answer;
    return answer;
}

}  // namespace

void SetModalAnswer(ModalAnswer answer) {
    Answer() = std::move(answer);
}
void SetChooserAnswer(ChooserAnswer answer) {
    Chooser() = std::move(answer);
}

int ShowModal(QDialog& dialog) {
    if (!Answer()) return dialog.exec();
    // Shown as for real, so that the dialog's show handlers fill it before the answer reads it.
    dialog.setModal(true);
    dialog.show();
    QCoreApplication::processEvents();
    const int code = Answer()(dialog);
    // The answer may already have closed the dialog by clicking one of its buttons. Otherwise it
    // is closed with the answer's code, and result() returns whichever code ended it.
    if (dialog.isVisible()) dialog.done(code);
    return dialog.result();
}

void ShowError(QWidget* parent, const QString& message) {
    QMessageBox box(QMessageBox::Critical, QCoreApplication::applicationName(), message, QMessageBox::Ok, parent);
    box.setObjectName("ErrorDialog");
    ShowModal(box);
}

QString ChooseFile(QWidget* parent, ChooserKind kind, const QString& caption, const QString& startFolder,
                   const QString& filter) {
    if (Chooser()) return Chooser()(kind, caption);
    switch (kind) {
        case ChooserKind::ExistingFolder:
            return QFileDialog::getExistingDirectory(parent, caption, startFolder);
        case ChooserKind::OpenFile:
            return QFileDialog::getOpenFileName(parent, caption, startFolder, filter);
        case ChooserKind::SaveFile:
            return QFileDialog::getSaveFileName(parent, caption, startFolder, filter);
    }
    // Reached only for a kind outside the three named ones; the empty string reads as cancelled.
    return {};
}

}  // namespace marl
