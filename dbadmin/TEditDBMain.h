#pragma once
// The "Edit" database dialog: changes one database of the catalogue, the one it is handed.

#include <optional>
#include <string>

#include "core/DatabaseEntry.h"
#include "dbadmin/DatabaseDialog.h"

namespace marl {

class TEditDBMain : public DatabaseDialog {
    Q_OBJECT
public:
    TEditDBMain(AppState& state, QWidget* parent);

    // The database the next showing edits (the window hands over the chosen row).
    void SetRow(const DatabaseEntry& row) { m_row = row; }

    // Fills the fields from the row handed over and remembers its folder lists; without one
    // the fields keep what they held.
    void FormShow();
    // Writes the fields into that database of the catalogue, by its RealName, as one store
    // transaction (the ID only when the folder lists changed), and raises CatalogueDirty; with
    // an empty title or included-folder text nothing happens.
    void BitBtnOkClick() override;
    void ApplyLanguage() override;

    // Index the database whenever its disk is connected (a per-database setting).
    QCheckBox* CheckBoxIndexOnConnect;

protected:
    void showEvent(QShowEvent* event) override;

private:
    std::optional<DatabaseEntry> m_row;  // the database shown
    std::string m_oldInclude;
    std::string m_oldExclude;
};

}  // namespace marl
