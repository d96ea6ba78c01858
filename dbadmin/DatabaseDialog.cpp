/*
 * Builds the dialog the New and Edit database windows share: three stacked panels (title and
 * folder lists, schedule, buttons) in a layout of fixed size. These are wired to handlers that
 * pick folders, cancel, and enable the schedule controls with their check box; the Ok action is
 * left to subclasses through BitBtnOkClick. Input turns the fields into a NewDatabaseInput,
 * converting both pickers back to LocalUnixSeconds. Subclasses fill the pickers through SetPickers
 * and call FinishShow each time they show the dialog.
 */
#include "dbadmin/DatabaseDialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include "ui/Modal.h"
#include "ui/AppState.h"
#include "ui/Widgets.h"
#include "core/Format.h"
#include "settings/UiText.h"
#include "views/IconSets.h"

namespace marl {

namespace {

// Pixel sizes: the fixed size of each folder memo, the square folder buttons, and the minimum size
// of Cancel and Ok.
constexpr int kMemoWidth = 428;
constexpr int kMemoHeight = 100;
constexpr int kImageButtonSize = 32;
constexpr int kButtonWidth = 75;
constexpr int kButtonHeight = 30;

// Looks up a UiText key in the current language and converts the UTF-8 result for Qt.
QString Text(const char* key) {
    return QString::fromStdString(UiText(key));
}

// Field contents go into NewDatabaseInput as UTF-8 bytes.
std::string Utf8(const QString& text) {
    return text.toUtf8().toStdString();
}

// The pickers show and return wall-clock values: they run in UTC so that no zone or daylight
// saving rule ever shifts (or rejects) a stored LocalUnixSeconds value.
QDateTime PickerValue(std::int64_t localUnixSeconds) {
    // Round trip: a stored value is split into calendar fields and shown as that UTC time.
    // LocalUnixSecondsOf reads the same fields back, so an untouched picker returns the value it
    // was given.
    const LocalDateTime t = FromLocalUnixSeconds(localUnixSeconds);
    return QDateTime(QDate(t.Year, t.Month, t.Day), QTime(t.Hour, t.Minute, t.Second), Qt::UTC);
}

std::int64_t LocalUnixSecondsOf(const QDateTimeEdit* picker) {
    const QDateTime value = picker->dateTime();
    const QDate d = value.date();
    const QTime t = value.time();
    // Both date and time are read, so the date picker's value carries its time of day and the time
    // picker's value carries its date.
    return ToLocalUnixSeconds({d.year(), d.month(), d.day(), t.hour(), t.minute(), t.second()});
}

QDateTimeEdit* MakePicker(const QString& name, const QString& format, bool calendar, QWidget* parent) {
    auto* picker = new QDateTimeEdit(parent);
    picker->setObjectName(name);
    // The picker's zone matches the UTC values PickerValue builds, so showing and reading them
    // converts nothing.
    picker->setTimeSpec(Qt::UTC);
    picker->setDisplayFormat(format);
    picker->setCalendarPopup(calendar);
    return picker;
}

QFrame* MakePanel(const QString& name, QWidget* parent) {
    auto* panel = new QFrame(parent);
    panel->setObjectName(name);
    panel->setFrameStyle(QFrame::StyledPanel | QFrame::Raised);
    return panel;
}

QPlainTextEdit* MakeMemo(const QString& name, QWidget* parent) {
    auto* memo = new QPlainTextEdit(parent);
    memo->setObjectName(name);
    memo->setLineWrapMode(QPlainTextEdit::NoWrap);
    memo->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    memo->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    memo->setFixedSize(kMemoWidth, kMemoHeight);
    memo->setTabChangesFocus(true);  // a folder list never holds a tab; Tab goes on to the next control
    return memo;
}

QToolButton* MakeFolderButton(const QString& name, int image, QWidget* parent) {
    auto* button = new QToolButton(parent);
    button->setObjectName(name);
    button->setIcon(HeaderIcon(image));
    button->setIconSize(QSize(24, 24));
    button->setFixedSize(kImageButtonSize, kImageButtonSize);
    button->setAutoRaise(true);
    return button;
}

QPushButton* MakeButton(const QString& name, int image, QWidget* parent) {
    auto* button = new QPushButton(parent);
    button->setObjectName(name);
    SetButtonIcon(button, image);
    button->setMinimumSize(kButtonWidth, kButtonHeight);
    // Focus alone never makes a button the default; only Ok, set in BuildButtonPanel, answers
    // Enter.
    button->setAutoDefault(false);
    return button;
}

}  // namespace

DatabaseDialog::DatabaseDialog(AppState& state, QWidget* parent, const QString& className, const QString& designTitle,
                               const char* titleKey)
    : QDialog(parent), m_state(state), m_titleKey(titleKey) {
    setObjectName(className);
    setWindowTitle(designTitle);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(6, 6, 6, 6);
    layout->setSpacing(6);
    layout->addWidget(BuildFolderPanel());
    layout->addWidget(BuildSchedulePanel());
    layout->addWidget(BuildButtonPanel());
    // The dialog takes its layout's size hint and cannot be resized; the size grip is turned off
    // to match.
    layout->setSizeConstraint(QLayout::SetFixedSize);
    setSizeGripEnabled(false);

    connect(CheckBoxScheduledUpdates, &QCheckBox::toggled, this, &DatabaseDialog::CheckBoxScheduledUpdatesChange);
    connect(SpeedButtonIncFolder, &QToolButton::clicked, this, [this] { SpeedButtonIncFolderClick(); });
    connect(SpeedButtonExcFolder, &QToolButton::clicked, this, [this] { SpeedButtonExcFolderClick(); });
    connect(BitBtnCancel, &QPushButton::clicked, this, &DatabaseDialog::BitBtnCancelClick);
    // Only Ok runs its handler through RunHandler with the dialog; the other handlers are
    // connected directly.
    connect(BitBtnOk, &QPushButton::clicked, this, [this] { RunHandler(this, [this] { BitBtnOkClick(); }); });
    // Qualified so the base texts are applied here. The title it sets from HelpText is replaced by
    // designTitle on the next line, so the design caption stays until ApplyLanguage runs again.
    DatabaseDialog::ApplyLanguage();
    setWindowTitle(designTitle);
    // Sets the initial enabled state of the schedule controls, since toggled fires only on a
    // change.
    CheckBoxScheduledUpdatesChange();
}

QFrame* DatabaseDialog::BuildFolderPanel() {
    PanelFolders = MakePanel("PanelFolders", this);
    auto* grid = new QGridLayout(PanelFolders);
    grid->setContentsMargins(12, 8, 12, 10);
    grid->setHorizontalSpacing(8);
    grid->setVerticalSpacing(4);
    LabelDBTitle = new QLabel(PanelFolders);
    LabelDBTitle->setObjectName("LabelDBTitle");
    EditDBTitle = new QLineEdit(PanelFolders);
    EditDBTitle->setObjectName("EditDBTitle");
    LabelInclFolder = new QLabel(PanelFolders);
    LabelInclFolder->setObjectName("LabelInclFolder");
    MemoInclFolder = MakeMemo("MemoInclFolder", PanelFolders);
    SpeedButtonIncFolder = MakeFolderButton("SpeedButtonIncFolder", HeaderImage::IncludeFolder, PanelFolders);
    LabelExclFolder = new QLabel(PanelFolders);
    LabelExclFolder->setObjectName("LabelExclFolder");
    MemoExclFolder = MakeMemo("MemoExclFolder", PanelFolders);
    SpeedButtonExcFolder = MakeFolderButton("SpeedButtonExcFolder", HeaderImage::ExcludeFolder, PanelFolders);

    grid->addWidget(LabelDBTitle, 0, 0);
    grid->addWidget(EditDBTitle, 1, 0);
    grid->addWidget(LabelInclFolder, 2, 0);
    grid->addWidget(MemoInclFolder, 3, 0);
    // Each pick button sits level with the top edge of its memo.
    grid->addWidget(SpeedButtonIncFolder, 3, 1, Qt::AlignTop);
    grid->addWidget(LabelExclFolder, 4, 0);
    grid->addWidget(MemoExclFolder, 5, 0);
    grid->addWidget(SpeedButtonExcFolder, 5, 1, Qt::AlignTop);
    grid->setRowMinimumHeight(2, 24);
    grid->setRowMinimumHeight(4, 24);
    // Column 2 stays empty and takes the spare width, which keeps labels and memos at the left.
    grid->setColumnStretch(2, 1);
    return PanelFolders;
}

QFrame* DatabaseDialog::BuildSchedulePanel() {
    PanelSchedule = MakePanel("PanelSchedule", this);
    auto* grid = new QGridLayout(PanelSchedule);
    grid->setContentsMargins(12, 8, 12, 10);
    grid->setHorizontalSpacing(8);
    grid->setVerticalSpacing(4);
    CheckBoxScheduledUpdates = new QCheckBox(PanelSchedule);
    CheckBoxScheduledUpdates->setObjectName("CheckBoxScheduledUpdates");
    LabelEvery = new QLabel(PanelSchedule);
    LabelEvery->setObjectName("LabelEvery");
    EditTimeEvery = new QLineEdit(PanelSchedule);
    EditTimeEvery->setObjectName("EditTimeEvery");
    EditTimeEvery->setFixedWidth(60);
    EditTimeEvery->installEventFilter(new DigitsOnlyFilter(EditTimeEvery));
    ComboBoxTimeEvery = new QComboBox(PanelSchedule);
    ComboBoxTimeEvery->setObjectName("ComboBoxTimeEvery");
    ComboBoxTimeEvery->setMinimumWidth(100);
    // Four empty items let ApplyLanguage set the unit texts by index; this count must match its
    // units array.
    for (int i = 0; i < 4; ++i) ComboBoxTimeEvery->addItem(QString());
    LabelStart = new QLabel(PanelSchedule);
    LabelStart->setObjectName("LabelStart");
    DateTimePickerStartDate = MakePicker("DateTimePickerStartDate", "dd/MM/yyyy", true, PanelSchedule);
    DateTimePickerStartTime = MakePicker("DateTimePickerStartTime", "HH:mm:ss", false, PanelSchedule);

    grid->addWidget(CheckBoxScheduledUpdates, 0, 0, 1, 5);
    grid->addWidget(LabelEvery, 1, 0, 1, 2);
    grid->addWidget(EditTimeEvery, 2, 0);
    grid->addWidget(ComboBoxTimeEvery, 2, 1);
    grid->addWidget(LabelStart, 1, 3, 1, 2);
    grid->addWidget(DateTimePickerStartDate, 2, 3);
    grid->addWidget(DateTimePickerStartTime, 2, 4);
    // Column 2, between the interval and the start controls, is a stretching gap at least 24
    // pixels wide.
    grid->setColumnMinimumWidth(2, 24);
    grid->setColumnStretch(2, 1);
    return PanelSchedule;
}

QFrame* DatabaseDialog::BuildButtonPanel() {
    PanelButtons = MakePanel("PanelButtons", this);
    auto* row = new QHBoxLayout(PanelButtons);
    row->setContentsMargins(8, 6, 8, 6);
    row->setSpacing(8);
    BitBtnCancel = MakeButton("BitBtnCancel", ButtonImage::Cancel, PanelButtons);
    BitBtnOk = MakeButton("BitBtnOk", ButtonImage::Ok, PanelButtons);
    BitBtnOk->setDefault(true);  // Enter confirms (a memo keeps its Enter for a new line)
    row->addStretch(1);
    row->addWidget(BitBtnCancel);
    row->addWidget(BitBtnOk);
    return PanelButtons;
}

void DatabaseDialog::ApplyLanguage() {
    setWindowTitle(QString::fromStdString(HelpText(m_titleKey)));
    LabelDBTitle->setText(Text("vCap3000"));
    LabelInclFolder->setText(Text("vCap3010"));
    LabelExclFolder->setText(Text("vCap3020"));
    CheckBoxScheduledUpdates->setText(Text("vCap3030"));
    LabelEvery->setText(Text("vCap3040"));
    LabelStart->setText(Text("vCap3050"));
    // Item i of the unit combo takes units[i], and Input returns that index as TimeEvery.
    const char* const units[] = {"vCap3060", "vCap3070", "vCap3080", "vCap3090"};
    for (int i = 0; i < 4; ++i) ComboBoxTimeEvery->setItemText(i, Text(units[i]));
    BitBtnCancel->setText(Text("vCap4130"));
    BitBtnOk->setText(Text("vCap4140"));
}

void DatabaseDialog::CheckBoxScheduledUpdatesChange() {
    const bool on = CheckBoxScheduledUpdates->isChecked();
    // Every schedule control except the check box follows the box; while it is clear they keep
    // their values but cannot be edited.
    for (QWidget* w : std::initializer_list<QWidget*>{LabelEvery, LabelStart, EditTimeEvery, ComboBoxTimeEvery,
                                                      DateTimePickerStartDate, DateTimePickerStartTime})
        w->setEnabled(on);
}

void DatabaseDialog::SpeedButtonIncFolderClick() {
    PickFolder(MemoInclFolder);
}

void DatabaseDialog::SpeedButtonExcFolderClick() {
    PickFolder(MemoExclFolder);
}

void DatabaseDialog::PickFolder(QPlainTextEdit* memo) {
    // An empty result means the chooser was cancelled, and the memo is left as it was.
    const QString path = ChooseFile(this, ChooserKind::ExistingFolder, QString(), QString());
    if (!path.isEmpty()) {
        QStringList lines = memo->toPlainText().split(QLatin1Char('\n'));
        // Matching is exact and case-sensitive, so a path already on a line of its own is not
        // added again. Example: memo "/a\n" splits to "/a" and "", the empty item is dropped, and
        // picking "/b" gives "/a\n/b". An empty memo ends holding the path alone.
        if (!lines.contains(path)) {
            // The memo's last line break ends its last line; the path becomes the next line.
            if (!lines.isEmpty() && lines.last().isEmpty()) lines.removeLast();
            lines.append(path);
            memo->setPlainText(lines.join(QLatin1Char('\n')));
            // An empty title is seeded with the picked path and a trailing semicolon; a title
            // already typed is kept.
            if (EditDBTitle->text().isEmpty()) EditDBTitle->setText(path + QLatin1Char(';'));
        }
    }
    // Focus returns to the memo whether or not a folder was chosen.
    memo->setFocus();
}

void DatabaseDialog::BitBtnCancelClick() {
    reject();
}

NewDatabaseInput DatabaseDialog::Input() const {
    NewDatabaseInput input;
    input.Title = Utf8(EditDBTitle->text());
    // The memos go out as whole texts, line breaks included.
    input.IncludeMemo = Utf8(MemoInclFolder->toPlainText());
    input.ExcludeMemo = Utf8(MemoExclFolder->toPlainText());
    input.Scheduled = CheckBoxScheduledUpdates->isChecked();
    // The interval is the edit's raw text, possibly empty; TimeEvery is the index of the unit
    // combo.
    input.Every = Utf8(EditTimeEvery->text());
    input.TimeEvery = ComboBoxTimeEvery->currentIndex();
    input.StartDate = LocalUnixSecondsOf(DateTimePickerStartDate);
    input.StartTime = LocalUnixSecondsOf(DateTimePickerStartTime);
    return input;
}

void DatabaseDialog::SetPickers(std::int64_t startDate, std::int64_t startTime) {
    DateTimePickerStartDate->setDateTime(PickerValue(startDate));
    DateTimePickerStartTime->setDateTime(PickerValue(startTime));
}

void DatabaseDialog::FinishShow() {
    // Cleared on each showing so that Ok can act again.
    m_confirmed = false;
    CheckBoxScheduledUpdatesChange();
    EditDBTitle->setFocus();
}

}  // namespace marl
