#pragma once
// The "Edit" database dialog: changes the focused row of the database list.

#include <string>

#include "dbadmin/DatabaseDialog.h"

namespace marl {

class TEditDBMain : public DatabaseDialog {
    Q_OBJECT
public:
    explicit TEditDBMain(TMarlMain& main);

    // Fills the fields from the focused row and remembers its folder lists; without a
    // focused row the fields keep what they held.
    void FormShow();
    // Writes the fields into the row shown (the ID only when the folder lists changed) and
    // raises CatalogueDirty; with an empty title or included-folder text nothing happens.
    void BitBtnOkClick() override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    int m_row = -1;  // the row shown, -1 when there was none
    std::string m_oldInclude;
    std::string m_oldExclude;
};

}  // namespace marl
