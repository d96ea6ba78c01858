#pragma once
// Pieces the database dialogs share: the progress log box and the dialog frame of the long operations (export, import) that cannot be closed while they run.

#include <QDialog>
#include <QPlainTextEdit>
#include <string>

namespace marl {

// The read-only log of the export and import: each line goes at the end, the box scrolls to
// it, repaints and lets pending events run so that the line shows while the work goes on.
class LogMemo : public QPlainTextEdit {
    Q_OBJECT
public:
    explicit LogMemo(QWidget* parent = nullptr);
    void AddLine(const std::string& line);
    // The lines shown, for the tests and for the error report.
    QStringList Lines() const;
};

// A dialog that refuses to close while its work runs: the close button, Escape, Alt+F4 and
// its own "Close" button do nothing until the idle flag is back.
class IdleGuardedDialog : public QDialog {
    Q_OBJECT
public:
    using QDialog::QDialog;
    // True while no work runs.
    bool Idle() const { return m_idle; }

protected:
    // Lowers the idle flag for a scope and raises it again on every way out, errors included.
    class Running {
    public:
        explicit Running(IdleGuardedDialog& dialog) : m_dialog(dialog) { m_dialog.m_idle = false; }
        ~Running() { m_dialog.m_idle = true; }
        Running(const Running&) = delete;
        Running& operator=(const Running&) = delete;

    private:
        IdleGuardedDialog& m_dialog;
    };

    void SetIdle(bool idle) { m_idle = idle; }
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

public:
    // Escape and the "Close" button end here.
    void reject() override;

private:
    bool m_idle = true;
};

}  // namespace marl
