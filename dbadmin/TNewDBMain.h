#pragma once
// The "New" database dialog: adds a new, checked database to the catalogue.

#include <string>

#include "dbadmin/DatabaseDialog.h"

namespace marl {

class TNewDBMain : public DatabaseDialog {
    Q_OBJECT
public:
    TNewDBMain(AppState& state, QWidget* parent);

    // Empty fields, schedule off, "12" "Hour", both pickers now, focus on the title.
    void FormShow();
    // Appends the row to the catalogue (one store transaction) and raises CatalogueDirty, so
    // that the list takes it in; with an empty title or included-folder text nothing happens
    // and the dialog stays open.
    void BitBtnOkClick() override;
    // The RealName of the database the last showing created; empty when it created none.
    const std::string& CreatedRealName() const { return m_createdRealName; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    std::string m_createdRealName;
};

}  // namespace marl
