#pragma once
// The setup dialog: interface language, font and font size of the program's windows, grid
// lines and icon options of the lists, the databases folder, and the version check button.
// Every choice takes effect at once on the shared process-wide values and is announced by a
// signal that the main window answers; marl.ini keeps them (written when the dialog opens and
// when the program closes). Created once at start
// and reused for every opening.

#include <QDialog>
#include <string>

#include "settings/VersionCheck.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;

namespace marl {

struct AppState;
class TVersionMarlMain;

class TSetupMain : public QDialog {
    Q_OBJECT
public:
    // Runs FormCreate: the font and language choices and the databases folder.
    explicit TSetupMain(AppState& state, QWidget* parent = nullptr);

    // The dialog the version button shows its result in.
    void SetVersionDialog(TVersionMarlMain* dialog) { m_version = dialog; }

    // Handlers.
    void FormCreate();
    void ComboLanguageChange();
    void ComboFontChange();
    void ComboFontSizeChange();
    void CheckBoxGridClick();
    void CheckBoxShowIconsClick();
    void CheckBoxOriginalFilesClick();
    void SpeedButtonDBPathClick();
    void BitBtnCheckVersionClick();
    // Closing is never refused; FormCloseQuery applies the typed folder (a missing one falls
    // back to the default folder with the notice), FormClose creates it when missing, shows
    // it in the field and re-reads the catalogue with the stored ticks.
    void FormCloseQuery();
    void FormClose();

    // Re-reads every translatable text of the dialog.
    void ApplyLanguage();
    // Shows the language name, font name and font size text in their boxes and the
    // databases folder in its field, without running any handler.
    void ShowSettings();
    void ShowDatabaseFolder();

    // Where the version button asks; the product's web site unless a test points it elsewhere.
    VersionEndpoint Endpoint;

    QLabel* LabelLanguage;
    QComboBox* ComboLanguage;
    QLabel* LabelFont;
    QComboBox* ComboFont;
    QLabel* LabelSize;
    QComboBox* ComboFontSize;
    QCheckBox* CheckBoxGrid;
    QCheckBox* CheckBoxShowIcons;
    QCheckBox* CheckBoxOriginalFiles;
    QLabel* LabelDBPath;
    QLineEdit* EditDBPath;
    QToolButton* SpeedButtonDBPath;
    QLabel* PanelTranslator;
    QLabel* PanelTranslateUTF8;
    QPushButton* BitBtnCheckVersion;
    // Closes the dialog (every choice has taken effect already); the default button.
    QPushButton* BitBtnClose;

public slots:
    // Every way of closing (Escape, the title bar, a test's answer) ends here.
    void done(int result) override;

signals:
    // A language file was applied: every window re-reads its texts.
    void languageApplied();
    // The chosen font name or size is in the options: the windows take it.
    void fontNameChosen();
    void fontSizeChosen();
    void gridLinesChosen(bool on);
    void showIconsChosen(bool on);
    // The original-icons option changed: the result list repaints.
    void originalIconsChosen();
    // Closing: the databases folder in the options is to be checked (a missing one falls back
    // to the default with its notice), then the catalogue re-read with the stored ticks.
    void databasesFolderToCheck();
    void catalogueToReread();

private:
    QWidget* BuildLanguageFontPanel();
    QWidget* BuildOptionsPanel();
    QWidget* BuildFolderPanel();
    // The language box's item for a language name: 0 (English) for the built-in texts, -1
    // for a name the box does not list.
    int LanguageIndex(const std::string& languageName) const;

    AppState& m_state;
    TVersionMarlMain* m_version = nullptr;
};

}  // namespace marl
