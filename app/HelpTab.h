#pragma once
// The "Help" tab: two sub-tabs of example panels ("Basic", "Search Files") and the note on
// language files under them.

#include <QWidget>

class QLabel;
class QTabWidget;

namespace marl {

class HelpTab : public QWidget {
    Q_OBJECT
public:
    explicit HelpTab(QWidget* parent = nullptr);

    QTabWidget* PageControlHelp;
    QWidget* TabSheetOperator;
    QWidget* TabSheetSearch;
    QLabel* PanelTextUnicode;
};

}  // namespace marl
