/*
 * Implements the log box, which shows each appended line at once, and the close guard, which lets
 * close requests, Escape and the Close button through only while the idle flag is set.
 */
#include "dbadmin/DialogParts.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QScrollBar>


namespace marl {

LogMemo::LogMemo(QWidget* parent) : QPlainTextEdit(parent) {
    setReadOnly(true);
    setLineWrapMode(QPlainTextEdit::NoWrap);
    setUndoRedoEnabled(false);
}

void LogMemo::AddLine(const std::string& line) {
    appendPlainText(QString::fromUtf8(line.data(), static_cast<qsizetype>(line.size())));
    verticalScrollBar()->setValue(verticalScrollBar()->maximum());
    repaint();
    // Pending events run here, so input, close requests included, can arrive while the caller's
    // work is still running.
    QCoreApplication::processEvents();
}

QStringList LogMemo::Lines() const {
    // An empty box gives a list holding one empty string.
    return toPlainText().split(QLatin1Char('\n'));
}

void IdleGuardedDialog::closeEvent(QCloseEvent* event) {
    if (m_idle)
        QDialog::closeEvent(event);
    else
        event->ignore();
}

void IdleGuardedDialog::keyPressEvent(QKeyEvent* event) {
    // Alt+F4 reaching the dialog as a key (not through the window manager) is swallowed.
    if (event->key() == Qt::Key_F4 && (event->modifiers() & Qt::AltModifier)) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

void IdleGuardedDialog::reject() {
    if (m_idle) QDialog::reject();
}

}  // namespace marl
