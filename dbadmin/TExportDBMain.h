#pragma once
// The "Export" dialog: a checkable copy of the database list, a log, and the button that
// packs the checked databases with their index files into one archive file.

#include <vector>

#include "core/DatabaseEntry.h"
#include "dbadmin/DialogParts.h"

class QPushButton;

namespace marl {

class DatabaseListModel;
class ListView;
struct AppState;

class TExportDBMain : public IdleGuardedDialog {
    Q_OBJECT
public:
    TExportDBMain(AppState& state, QWidget* parent);

    void ApplyLanguage();
    // Replaces the dialog's list by a copy of `rows` (fields 0 to 21, every row unchecked).
    void FillFrom(const std::vector<DatabaseEntry>& rows);
    // Idle again, the log holds only the invitation to choose.
    void FormShow();
    // Asks for the archive file and exports the checked rows in the list's order; nothing
    // happens without a checked row, while an export runs, or when the file choice is cancelled.
    void BitBtnOkClick();
    void BitBtnCancelClick();

    ListView* VSTExportDB;
    DatabaseListModel* ExportModel;
    LogMemo* MemoLog;
    QPushButton* BitBtnCancel;
    QPushButton* BitBtnOk;

protected:
    void showEvent(QShowEvent* event) override;

private:
    AppState& m_state;
};

}  // namespace marl
