#include "settings/TSetupMain.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFontDatabase>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include "ui/AppState.h"
#include "ui/Modal.h"
#include "core/ProgramFolders.h"
#include "core/Text.h"
#include "settings/Language.h"
#include "settings/QtText.h"
#include "settings/TVersionMarlMain.h"
#include "settings/UiText.h"
#include "views/IconSets.h"

namespace marl {

namespace {

constexpr int kVisibleRows = 16;
constexpr int kDialogWidth = 480;

const QStringList kFontSizes = {"6", "7", "8", "9", "10", "11", "12"};

// The first item of the language box: the built-in texts, named in their own language as the
// language files are. Stored in the settings under the name the program starts with.
constexpr char kEnglishItem[] = "English";
constexpr char kBuiltInLanguageName[] = "Default";

QFrame* MakePanel(const QString& name, QWidget* parent) {
    auto* panel = new QFrame(parent);
    panel->setObjectName(name);
    panel->setFrameStyle(QFrame::StyledPanel | QFrame::Raised);
    return panel;
}

QLabel* MakeLabel(const QString& name, const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setObjectName(name);
    label->setTextFormat(Qt::PlainText);
    return label;
}

QCheckBox* MakeCheck(const QString& name, const QString& text, bool checked, QWidget* parent) {
    auto* box = new QCheckBox(text, parent);
    box->setObjectName(name);
    box->setChecked(checked);
    return box;
}

// A databases folder as the program keeps it: blanks and control bytes stripped, one "/" at
// the end (the catalogue and index file names are appended to it). Empty stays empty.
std::string FolderText(const std::string& text) {
    const std::string trimmed = Trim(text);
    return trimmed.empty() ? trimmed : WithTrailingSlash(trimmed);
}

}  // namespace

TSetupMain::TSetupMain(AppState& state, QWidget* parent) : QDialog(parent), m_state(state) {
    setObjectName("TSetupMain");
    setWindowTitle(QStringLiteral("Setup"));
    setModal(true);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(6, 6, 6, 6);
    layout->setSpacing(4);
    layout->addWidget(BuildLanguageFontPanel());
    layout->addWidget(BuildOptionsPanel());
    layout->addWidget(BuildFolderPanel());

    PanelTranslator = MakeLabel("PanelTranslator", TextOf("vCap0000"), this);
    PanelTranslator->setFrameStyle(QFrame::StyledPanel | QFrame::Raised);
    PanelTranslator->setAlignment(Qt::AlignCenter);
    PanelTranslator->setMargin(4);
    layout->addWidget(PanelTranslator);

    PanelTranslateUTF8 =
        MakeLabel("PanelTranslateUTF8", QString::fromStdString(LanguageFolderNote(m_state.Folders.Lang)), this);
    PanelTranslateUTF8->setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
    PanelTranslateUTF8->setWordWrap(true);
    PanelTranslateUTF8->setAlignment(Qt::AlignCenter);
    PanelTranslateUTF8->setMargin(6);
    layout->addWidget(PanelTranslateUTF8, 1);

    BitBtnCheckVersion = new QPushButton(QStringLiteral("Check for a new version of Marl"), this);
    BitBtnCheckVersion->setObjectName("BitBtnCheckVersion");
    BitBtnCheckVersion->setMinimumHeight(32);
    SetButtonIcon(BitBtnCheckVersion, ButtonImage::CheckVersion);
    // Enter never starts a network request: it closes the dialog, as Escape does.
    BitBtnCheckVersion->setAutoDefault(false);
    layout->addWidget(BitBtnCheckVersion);

    BitBtnClose = new QPushButton(TextOf("vCap4480"), this);
    BitBtnClose->setObjectName("BitBtnClose");
    BitBtnClose->setMinimumSize(90, 30);
    BitBtnClose->setDefault(true);
    layout->addWidget(BitBtnClose, 0, Qt::AlignRight);
    connect(BitBtnClose, &QPushButton::clicked, this, &QDialog::accept);

    // Fixed size that follows the chosen font and the texts of the current language, so no
    // translated text is ever clipped.
    setMinimumWidth(kDialogWidth);
    layout->setSizeConstraint(QLayout::SetFixedSize);

    // Combo boxes answer the user's choice only; check boxes answer every change of state,
    // so that the settings reader setting a different state runs the handler as a click does.
    connect(ComboLanguage, &QComboBox::textActivated, this, &TSetupMain::ComboLanguageChange);
    connect(ComboFont, &QComboBox::textActivated, this, &TSetupMain::ComboFontChange);
    connect(ComboFontSize, &QComboBox::textActivated, this, &TSetupMain::ComboFontSizeChange);
    connect(CheckBoxGrid, &QCheckBox::toggled, this, &TSetupMain::CheckBoxGridClick);
    connect(CheckBoxShowIcons, &QCheckBox::toggled, this, &TSetupMain::CheckBoxShowIconsClick);
    connect(CheckBoxOriginalFiles, &QCheckBox::toggled, this, &TSetupMain::CheckBoxOriginalFilesClick);
    connect(SpeedButtonDBPath, &QToolButton::clicked, this,
            [this] { RunHandler(this, [this] { SpeedButtonDBPathClick(); }); });
    connect(BitBtnCheckVersion, &QPushButton::clicked, this,
            [this] { RunHandler(this, [this] { BitBtnCheckVersionClick(); }); });
    FormCreate();
}

QWidget* TSetupMain::BuildLanguageFontPanel() {
    QFrame* panel = MakePanel("PanelLanguageFont", this);
    auto* grid = new QGridLayout(panel);
    grid->setContentsMargins(8, 6, 8, 8);
    grid->setHorizontalSpacing(8);
    grid->setVerticalSpacing(2);
    LabelLanguage = MakeLabel("LabelLanguage", "Language", panel);
    ComboLanguage = new QComboBox(panel);
    ComboLanguage->setObjectName("ComboLanguage");
    ComboLanguage->setMaxVisibleItems(kVisibleRows);
    LabelFont = MakeLabel("LabelFont", "Font", panel);
    ComboFont = new QComboBox(panel);
    ComboFont->setObjectName("ComboFont");
    ComboFont->setMaxVisibleItems(kVisibleRows);
    LabelSize = MakeLabel("LabelSize", "Size", panel);
    ComboFontSize = new QComboBox(panel);
    ComboFontSize->setObjectName("ComboFontSize");
    ComboFontSize->addItems(kFontSizes);
    ComboFontSize->setCurrentText("10");

    grid->addWidget(LabelLanguage, 0, 0, 1, 2);
    grid->addWidget(ComboLanguage, 1, 0, 1, 2);
    grid->addWidget(LabelFont, 2, 0);
    grid->addWidget(LabelSize, 2, 1);
    grid->addWidget(ComboFont, 3, 0);
    grid->addWidget(ComboFontSize, 3, 1);
    grid->setColumnStretch(0, 1);
    return panel;
}

QWidget* TSetupMain::BuildOptionsPanel() {
    QFrame* panel = MakePanel("PanelOptions", this);
    auto* layout = new QVBoxLayout(panel);
    layout->setContentsMargins(8, 6, 8, 6);
    layout->setSpacing(4);
    CheckBoxGrid = MakeCheck("CheckBoxGrid", "GridLines", true, panel);
    CheckBoxShowIcons = MakeCheck("CheckBoxShowIcons", "Show Icons ( Do not display = 0 delay with scroll )", true, panel);
    CheckBoxOriginalFiles =
        MakeCheck("CheckBoxOriginalFiles", TextOf("vCap9610"), false, panel);
    layout->addWidget(CheckBoxGrid);
    layout->addWidget(CheckBoxShowIcons);
    layout->addWidget(CheckBoxOriginalFiles);
    return panel;
}

QWidget* TSetupMain::BuildFolderPanel() {
    QFrame* panel = MakePanel("PanelDBPath", this);
    auto* grid = new QGridLayout(panel);
    grid->setContentsMargins(8, 6, 8, 8);
    grid->setHorizontalSpacing(4);
    grid->setVerticalSpacing(2);
    LabelDBPath = MakeLabel("LabelDBPath", "Database Path", panel);
    EditDBPath = new QLineEdit(panel);
    EditDBPath->setObjectName("EditDBPath");
    SpeedButtonDBPath = new QToolButton(panel);
    SpeedButtonDBPath->setObjectName("SpeedButtonDBPath");
    SpeedButtonDBPath->setIcon(HeaderIcon(HeaderImage::IncludeFolder));
    SpeedButtonDBPath->setAutoRaise(true);
    grid->addWidget(LabelDBPath, 0, 0, 1, 2);
    grid->addWidget(EditDBPath, 1, 0);
    grid->addWidget(SpeedButtonDBPath, 1, 1);
    return panel;
}

void TSetupMain::FormCreate() {
    const AppState& state = m_state;
    ComboFont->addItems(QFontDatabase::families());
    ComboFont->setCurrentText(QString::fromStdString(state.Options.FontName));

    ComboLanguage->clear();
    // The built-in English texts come first and are always offered, so that a user who chose
    // another language can come back; the language files follow, sorted.
    ComboLanguage->addItem(QString::fromUtf8(kEnglishItem));
    for (const std::string& name : ListLanguageFiles(state.Folders.Lang))
        ComboLanguage->addItem(QString::fromStdString(name));
    ComboLanguage->setCurrentIndex(LanguageIndex(state.Options.LanguageName));
    ShowDatabaseFolder();
}

void TSetupMain::ShowSettings() {
    const AppOptions& options = m_state.Options;
    // A name that is not among the items selects nothing, as in a drop-down list.
    ComboLanguage->setCurrentIndex(LanguageIndex(options.LanguageName));
    ComboFont->setCurrentIndex(ComboFont->findText(QString::fromStdString(options.FontName)));
    ComboFontSize->setCurrentIndex(ComboFontSize->findText(QString::fromStdString(options.FontSizeText)));
    ShowDatabaseFolder();
}

void TSetupMain::ShowDatabaseFolder() {
    EditDBPath->setText(QString::fromStdString(m_state.Folders.Databases));
}

int TSetupMain::LanguageIndex(const std::string& languageName) const {
    // The built-in texts are the language named "Default" in the settings.
    if (languageName == kBuiltInLanguageName) return 0;
    const int index = ComboLanguage->findText(QString::fromStdString(languageName));
    return index > 0 ? index : -1;
}

void TSetupMain::ComboLanguageChange() {
    AppState& state = m_state;
    if (ComboLanguage->currentIndex() == 0) {
        // Every text back to English at once: a language file only replaces the texts it has.
        state.Options.LanguageName = kBuiltInLanguageName;
        ResetLang();
        emit languageApplied();
        return;
    }
    const std::string name = ComboLanguage->currentText().toStdString();
    // The name is kept even when no such file exists ("Default"): the texts then stay.
    state.Options.LanguageName = name;
    RunHandler(this, [&] {
        if (ChangeLanguage(state.Folders.Lang, name, state.Options.LanguageName)) emit languageApplied();
    });
}

void TSetupMain::ComboFontChange() {
    m_state.Options.FontName = ComboFont->currentText().toStdString();
    emit fontNameChosen();
}

void TSetupMain::ComboFontSizeChange() {
    m_state.Options.FontSizeText = ComboFontSize->currentText().toStdString();
    emit fontSizeChosen();
}

void TSetupMain::CheckBoxGridClick() {
    emit gridLinesChosen(CheckBoxGrid->isChecked());
}

void TSetupMain::CheckBoxShowIconsClick() {
    emit showIconsChosen(CheckBoxShowIcons->isChecked());
}

void TSetupMain::CheckBoxOriginalFilesClick() {
    m_state.Options.OriginalIcons = CheckBoxOriginalFiles->isChecked();
    emit originalIconsChosen();
}

void TSetupMain::SpeedButtonDBPathClick() {
    ProgramFolders& folders = m_state.Folders;
    const QString chosen = ChooseFile(this, ChooserKind::ExistingFolder, LabelDBPath->text(),
                                      QString::fromStdString(folders.Databases));
    if (!chosen.isEmpty()) folders.Databases = FolderText(chosen.toStdString());
    // Whatever was typed into the field gives way to the folder in use.
    ShowDatabaseFolder();
    if (!folders.Databases.empty()) CreateFolderOneLevel(folders.Databases);
}

void TSetupMain::BitBtnCheckVersionClick() {
    TVersionMarlMain* dialog = m_version;
    if (!dialog) return;
    // Through the program's modal helpers, like every other dialog and message box.
    const VersionCheckPresenter presenter{[this](const QString& text) { ShowError(this, text); },
                                          [](QDialog& d) { ShowModal(d); }};
    CheckVersion(*dialog, Endpoint, presenter);
}

void TSetupMain::FormCloseQuery() {
    m_state.Folders.Databases = FolderText(EditDBPath->text().toStdString());
    // A missing folder gives way to the default one, with the notice and a fresh catalogue;
    // the check also shows the new folder in this dialog.
    emit databasesFolderToCheck();
}

void TSetupMain::FormClose() {
    CreateFolderOneLevel(m_state.Folders.Databases);
    // The field shows the folder in use, as the next opening will find it.
    ShowDatabaseFolder();
    emit catalogueToReread();
}

void TSetupMain::done(int result) {
    if (isVisible()) {
        RunHandler(this, [this] { FormCloseQuery(); });
        RunHandler(this, [this] { FormClose(); });
    }
    QDialog::done(result);
}

void TSetupMain::ApplyLanguage() {
    setWindowTitle(TextOf("vCap0040"));
    PanelTranslator->setText(TextOf("vCap0000"));
    PanelTranslateUTF8->setText(QString::fromStdString(LanguageFolderNote(m_state.Folders.Lang)));
    LabelLanguage->setText(TextOf("vCap4150"));
    LabelSize->setText(TextOf("vCap4160"));
    LabelFont->setText(TextOf("vCap4170"));
    LabelDBPath->setText(TextOf("vCap6050"));
    CheckBoxGrid->setText(TextOf("vCap6030"));
    CheckBoxShowIcons->setText(TextOf("vCap6035"));
    CheckBoxOriginalFiles->setText(TextOf("vCap9610"));
    BitBtnCheckVersion->setText(TextOf("vCap6130"));
    BitBtnClose->setText(TextOf("vCap4480"));
}

}  // namespace marl
