#pragma once
// The "Search" tab: the query bar, the search options pane (search button, date/size and
// text filters, database selection list with "All", "None", "Invert") and the result list
// with its five-panel status strip.

#include <QWidget>

class QCheckBox;
class QVBoxLayout;
class QComboBox;
class QDateTimeEdit;
class QLabel;
class QLineEdit;
class QPushButton;
class QSplitter;
class QTabWidget;

namespace marl {

class ListView;
class ResultListModel;
class RolloutPanel;
class RulePanel;
class SearchDbListModel;
class StatusPanel;

class SearchTab : public QWidget {
    Q_OBJECT
public:
    explicit SearchTab(QWidget* parent = nullptr);

    // Handlers of the controls on this tab.
    void CheckDateChange();
    void CheckSizeChange();
    void CheckTextChange();
    void BitBtnAllDBClick();
    void BitBtnNoneDBClick();
    void BitBtnInverDBClick();
    void VSTSelectFilesINFOChange();
    void VSTSelectFilesINFOStructureChange();
    void SetGridLines(bool on);
    // Re-reads every translatable text of the tab: captions, the design texts of the query and
    // content boxes (what the user typed there stays), the search modes, the status labels (the
    // values behind them stay) and the list headers.
    void ApplyLanguage();

    // Width of the search options pane, as the splitter shows it.
    int SearchPaneWidth() const;
    void SetSearchPaneWidth(int width);

    RulePanel* PanelMainSearch;
    QComboBox* ComboTypeYourSearch;
    QComboBox* ComboBoxTypeSearch;
    QSplitter* SplitterSearch;
    QWidget* PanelSearch;
    QPushButton* BitBtnSearch;
    QCheckBox* CheckInstant;  // search as you type
    QVBoxLayout* SearchSwitches = nullptr;  // the column of switches beside the search button
    RolloutPanel* JvRollOut1;
    QCheckBox* CheckDate;
    QDateTimeEdit* DateTimePicker01;
    QDateTimeEdit* DateTimePicker02;
    QCheckBox* CheckSize;
    QLineEdit* EditSize01;
    QLineEdit* EditSize02;
    QComboBox* ComboSize01;
    QComboBox* ComboSize02;
    RolloutPanel* JvRollOut2;
    QTabWidget* PageControlText;
    QCheckBox* CheckText;
    QComboBox* ComboTypeYourContent;
    QCheckBox* CheckCase;
    QCheckBox* CheckWhole;
    QLabel* PanelWinMacLinux;
    ListView* VSTSearchDB;
    SearchDbListModel* SearchDbModel;
    RulePanel* PanelSelectSButtonDB;
    QPushButton* BitBtnAllDB;
    QPushButton* BitBtnNoneDB;
    QPushButton* BitBtnInverDB;
    QWidget* PanelResults;
    ListView* VSTSelectFilesINFO;
    ResultListModel* ResultModel;
    RulePanel* PanelStatusFiles;
    StatusPanel* PanelFoundFiles;
    StatusPanel* PanelSelectedFiles;
    StatusPanel* PanelSizeFiles;
    StatusPanel* PanelTimeFiles;
    StatusPanel* PanelProgressFiles;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* BuildSearchBar();
    QWidget* BuildOptionsPane();
    void BuildDateSizePanel();
    void BuildTextPanel();
    QWidget* BuildDatabaseStrip();
    QWidget* BuildResultPane();

    // Until the splitter has been shown it reports no real sizes; the wanted width stands in.
    bool m_splitterShown = false;
    int m_wantedPaneWidth = 336;
    // The design texts the query and content boxes show until the user types there.
    QString m_queryDesignText = QStringLiteral("Type Your Search");
    QString m_contentDesignText = QStringLiteral("Type Your Content");
};

}  // namespace marl
