#pragma once
// Every modal dialog and chooser of the program opens through these helpers, so that a test
// can answer it without a person, and every error that escapes a handler ends in the same
// error dialog.

#include <QString>
#include <exception>
#include <functional>

class QDialog;
class QWidget;

namespace marl {

// A test's answer to a modal dialog: it may read or click the dialog's controls and returns
// the dialog's result code. An empty answer restores the real, interactive dialogs.
using ModalAnswer = std::function<int(QDialog& dialog)>;
void SetModalAnswer(ModalAnswer answer);

// Shows `dialog` modally and returns its result code.
int ShowModal(QDialog& dialog);

// The error dialog with `message` (the text of an error that ended a handler).
void ShowError(QWidget* parent, const QString& message);

// Runs an event handler; an error it throws ends the handler and shows the error dialog,
// after which the program goes on with the state the handler left.
template <class Handler>
void RunHandler(QWidget* parent, Handler&& handler) {
    try {
        handler();
    } catch (const std::exception& e) {
        ShowError(parent, QString::fromUtf8(e.what()));
    }
}

// Folder and file choosers; an empty result means the user cancelled.
enum class ChooserKind { ExistingFolder, OpenFile, SaveFile };
using ChooserAnswer = std::function<QString(ChooserKind kind, const QString& caption)>;
void SetChooserAnswer(ChooserAnswer answer);
// `defaultSuffix` (without the dot) is added to a typed file name that has no extension, before
// the save dialog's overwrite question.
QString ChooseFile(QWidget* parent, ChooserKind kind, const QString& caption, const QString& startFolder,
                   const QString& filter = {}, const QString& defaultSuffix = {});

}  // namespace marl
