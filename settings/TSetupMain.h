#pragma once
// The setup dialog: interface language, font and font size of the program's windows, grid
// lines and icon options of the lists, the databases folder, and the version check button.
// Every choice takes effect at once on the main window's process-wide values; marl.ini keeps
// them (written when the dialog opens and when the program closes). Created once at start
// and reused for every opening.

#include <QDialog>

#include "settings/VersionCheck.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;

namespace marl {

class TMarlMain;

class TSetupMain : public QDialog {
    Q_OBJECT
public:
    // Runs FormCreate: the font and language choices and the databases folder.
    explicit TSetupMain(TMarlMain& main, QWidget* parent = nullptr);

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

public slots:
    // Every way of closing (Escape, the title bar, a test's answer) ends here.
    void done(int result) override;

private:
    QWidget* BuildLanguageFontPanel();
    QWidget* BuildOptionsPanel();
    QWidget* BuildFolderPanel();

    TMarlMain& m_main;
};

}  // namespace marl
