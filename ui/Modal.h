#pragma once
// Every modal dialog and chooser of the program opens through these helpers, so that a test
// can answer it without a person, and every error that escapes a handler ends in the same
// error dialog.
//
// Index and search runs process events on the interface thread, so any handler may run with a
// run further down the call stack. A dialog that such a handler opens must not nest an event
// loop (exec()): the run below it would stand still until the dialog closed. Those dialogs
// (the busy notices, the About box, the open-limit notice, the path replacement dialog and the
// error dialog) open through OpenModal, which returns at once. ShowModal, which waits, is for
// the dialogs that only open while no run is active.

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

// Shows `dialog` modally and returns its result code; nests an event loop until it closes.
int ShowModal(QDialog& dialog);

// Opens `dialog` application-modal without waiting for it: the caller goes on at once, and
// `finished`, when given, runs with the result code when the dialog closes. A dialog that is
// already open stays as it is and the request is dropped. With a test's answer installed the
// dialog is answered at once, as ShowModal does, and `finished` runs before this returns.
void OpenModal(QDialog& dialog, std::function<void(int result)> finished = {});

// The error dialog with `message` (the text of an error that ended a handler); opened through
// OpenModal, so an error during a run never holds the run up.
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
