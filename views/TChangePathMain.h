#pragma once
// The path replacement dialog of the result list: a text to search for in the folders of the
// selected rows and the text to put in its place. The dialog only collects the two texts; "Ok"
// accepts it and the caller rewrites the rows. The fields keep what was typed until the
// program ends.

#include <QDialog>
#include <string>

class QLabel;
class QLineEdit;
class QPushButton;

namespace marl {

class TChangePathMain : public QDialog {
    Q_OBJECT
public:
    explicit TChangePathMain(QWidget* parent = nullptr);

    // Caption, labels and button from the current interface texts.
    void ApplyLanguage();

    void BitBtnOkClick();

    // The two texts as typed, as UTF-8 bytes (the caller trims them).
    std::string SearchText() const;
    std::string ReplaceText() const;

    QLabel* LabelSearch;
    QLineEdit* PathOriginal;
    QLabel* LabelReplace;
    QLineEdit* PathReplace;
    QPushButton* BitBtnOk;
};

}  // namespace marl
