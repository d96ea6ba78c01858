#pragma once
// The layout and rules the New and Edit database dialogs share: title, included and excluded
// folders with their folder pickers, the schedule controls and the Cancel / Ok buttons.

#include <QDialog>
#include <cstdint>

#include "dbadmin/NewDatabase.h"

class QCheckBox;
class QComboBox;
class QDateTimeEdit;
class QFrame;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QToolButton;

namespace marl {

struct AppState;

class DatabaseDialog : public QDialog {
    Q_OBJECT
public:
    // Rewrites every text of the dialog in the current language.
    virtual void ApplyLanguage();

    // Handlers.
    void CheckBoxScheduledUpdatesChange();
    void SpeedButtonIncFolderClick();
    void SpeedButtonExcFolderClick();
    void BitBtnCancelClick();
    virtual void BitBtnOkClick() = 0;

    // What the fields hold, as the row builders take it.
    NewDatabaseInput Input() const;

    QFrame* PanelFolders;
    QLabel* LabelDBTitle;
    QLineEdit* EditDBTitle;
    QLabel* LabelInclFolder;
    QPlainTextEdit* MemoInclFolder;
    QToolButton* SpeedButtonIncFolder;
    QLabel* LabelExclFolder;
    QPlainTextEdit* MemoExclFolder;
    QToolButton* SpeedButtonExcFolder;
    QFrame* PanelSchedule;
    QCheckBox* CheckBoxScheduledUpdates;
    QLabel* LabelEvery;
    QLineEdit* EditTimeEvery;
    QComboBox* ComboBoxTimeEvery;
    QLabel* LabelStart;
    QDateTimeEdit* DateTimePickerStartDate;
    QDateTimeEdit* DateTimePickerStartTime;
    QFrame* PanelButtons;
    QPushButton* BitBtnCancel;
    QPushButton* BitBtnOk;

protected:
    // `designTitle` is the caption until a language is applied; `titleKey` the HelpText key
    // of the caption afterwards.
    DatabaseDialog(AppState& state, QWidget* parent, const QString& className, const QString& designTitle,
                   const char* titleKey);

    // Sets both pickers to one LocalUnixSeconds value each (wall clock, no zone).
    void SetPickers(std::int64_t startDate, std::int64_t startTime);
    // Steps the dialogs share when shown: schedule controls follow the check box, focus on the title.
    void FinishShow();

    AppState& m_state;
    // Set once "Ok" has changed the list; a second press before the next showing does nothing.
    bool m_confirmed = false;

private:
    void PickFolder(QPlainTextEdit* memo);
    QFrame* BuildFolderPanel();
    QFrame* BuildSchedulePanel();
    QFrame* BuildButtonPanel();

    const char* m_titleKey;
};

}  // namespace marl
