#pragma once
// The "Delete" database dialog: names the focused database and, confirmed, removes its row
// and its index files.

#include <QDialog>

class QLabel;
class QPushButton;

namespace marl {

class TMarlMain;

class TDeleteDBMain : public QDialog {
    Q_OBJECT
public:
    explicit TDeleteDBMain(TMarlMain& main);

    void ApplyLanguage();
    // Shows the title of the database about to go.
    void FormShow();
    // Deletes the index files and the row, renumbers the rest. With rows left it raises
    // CatalogueDirty (the button writes the catalogue); with none left the catalogue and the
    // outline file are deleted and the search list and the result list emptied.
    void BitBtnOkClick();
    void BitBtnCancelClick();

    QLabel* PanelDelete;
    QPushButton* BitBtnCancel;
    QPushButton* BitBtnOk;

protected:
    void showEvent(QShowEvent* event) override;

private:
    TMarlMain& m_main;
    int m_row = -1;  // the row shown
};

}  // namespace marl
