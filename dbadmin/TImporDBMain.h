#pragma once
// The "Import" dialog: chooses an archive made by the export (or by the older v5 program),
// appends its databases to the database list and writes the catalogue, with a log and a
// progress bar.

#include "dbadmin/DialogParts.h"

class QProgressBar;
class QPushButton;

namespace marl {

struct AppState;

class TImporDBMain : public IdleGuardedDialog {
    Q_OBJECT
public:
    TImporDBMain(AppState& state, QWidget* parent);

    void ApplyLanguage();
    // Idle again, the log holds only the invitation to choose.
    void FormShow();
    // Asks for the archive and imports it. An error ends in the log and the error dialog; no
    // row is added then and the dialog can be closed.
    void BitBtnSelectDBClick();
    void BitBtnCloseClick();

    LogMemo* MemoLog;
    QProgressBar* ProgressBarImport;
    QPushButton* BitBtnClose;
    QPushButton* BitBtnSelectDB;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void Import(const std::string& archive);

    AppState& m_state;
};

}  // namespace marl
