#pragma once
// The "New" database dialog: appends a new, checked catalogue row to the database list.

#include "dbadmin/DatabaseDialog.h"

namespace marl {

class TNewDBMain : public DatabaseDialog {
    Q_OBJECT
public:
    explicit TNewDBMain(TMarlMain& main);

    // Empty fields, schedule off, "12" "Hour", both pickers now, focus on the title.
    void FormShow();
    // Appends the row and raises CatalogueDirty; with an empty title or included-folder
    // text nothing happens and the dialog stays open.
    void BitBtnOkClick() override;

protected:
    void showEvent(QShowEvent* event) override;
};

}  // namespace marl
