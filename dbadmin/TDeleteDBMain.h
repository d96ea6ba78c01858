#pragma once
// The "Delete" database dialog: names the database it is handed and, confirmed, removes it
// from the catalogue and then its index files.

#include <QDialog>
#include <optional>

#include "core/DatabaseEntry.h"

class QLabel;
class QPushButton;

namespace marl {

struct AppState;

class TDeleteDBMain : public QDialog {
    Q_OBJECT
public:
    TDeleteDBMain(AppState& state, QWidget* parent);

    // The database the next showing names (the window hands over the chosen row).
    void SetRow(const DatabaseEntry& row) { m_row = row; }

    void ApplyLanguage();
    // Shows the title of the database about to go.
    void FormShow();
    // Removes the database from the catalogue (one store transaction), then its index files,
    // and raises CatalogueDirty so that the lists take the change in. With none left the
    // catalogue and the outline file are deleted.
    void BitBtnOkClick();
    void BitBtnCancelClick();

    QLabel* PanelDelete;
    QPushButton* BitBtnCancel;
    QPushButton* BitBtnOk;

protected:
    void showEvent(QShowEvent* event) override;

private:
    AppState& m_state;
    std::optional<DatabaseEntry> m_row;  // the database shown
};

}  // namespace marl
