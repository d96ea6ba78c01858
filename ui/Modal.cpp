#include "ui/Modal.h"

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
    if (dialog.isVisible()) dialog.done(code);
    return dialog.result();
}

void OpenModal(QDialog& dialog, std::function<void(int result)> finished) {
    if (Answer()) {
        const int code = ShowModal(dialog);
        if (finished) finished(code);
        return;
    }
    if (dialog.isVisible()) return;
    if (finished) QObject::connect(&dialog, &QDialog::finished, &dialog, std::move(finished), Qt::SingleShotConnection);
    dialog.setWindowModality(Qt::ApplicationModal);
    dialog.show();
    dialog.raise();
    dialog.activateWindow();
}

void ShowError(QWidget* parent, const QString& message) {
    // Each error gets a box of its own, which goes away when it is closed.
    auto* box =
        new QMessageBox(QMessageBox::Critical, QCoreApplication::applicationName(), message, QMessageBox::Ok, parent);
    box->setObjectName("ErrorDialog");
    box->setTextFormat(Qt::PlainText);  // messages quote file names and server answers
    QObject::connect(box, &QDialog::finished, box, &QObject::deleteLater);
    OpenModal(*box);
}

QString ChooseFile(QWidget* parent, ChooserKind kind, const QString& caption, const QString& startFolder,
                   const QString& filter, const QString& defaultSuffix) {
    if (Chooser()) return Chooser()(kind, caption);
    switch (kind) {
        case ChooserKind::ExistingFolder:
            return QFileDialog::getExistingDirectory(parent, caption, startFolder);
        case ChooserKind::OpenFile:
        case ChooserKind::SaveFile: {
            // An instance rather than the static helpers: only it takes a default suffix.
            QFileDialog chooser(parent, caption, startFolder, filter);
            chooser.setAcceptMode(kind == ChooserKind::SaveFile ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
            chooser.setFileMode(kind == ChooserKind::SaveFile ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
            chooser.setDefaultSuffix(defaultSuffix);
            if (chooser.exec() != QDialog::Accepted || chooser.selectedFiles().isEmpty()) return {};
            return chooser.selectedFiles().constFirst();
        }
    }
    return {};
}

}  // namespace marl
