#pragma once
// The "Help" tab: two sub-tabs of example panels ("Basic", "Search Files") and the note on
// language files under them.

#include <QWidget>
#include <string>
#include <utility>
#include <vector>

class QLabel;
class QTabWidget;

namespace marl {

class HelpTab : public QWidget {
    Q_OBJECT
public:
    explicit HelpTab(QWidget* parent = nullptr);

    // Re-reads the panels that have a text key, the sub-tab captions and the note.
    void ApplyLanguage();
    // The folders the note on language files names (the first one, where the user adds files).
    void SetLanguageFolders(std::vector<std::string> folders);

    QTabWidget* PageControlHelp;
    QWidget* TabSheetOperator;
    QWidget* TabSheetSearch;
    QLabel* PanelTextUnicode;

private:
    std::vector<std::pair<QLabel*, const char*>> m_keyedPanels;
    std::vector<std::string> m_languageFolders;
};

}  // namespace marl
