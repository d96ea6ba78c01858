#pragma once
// The "Index Menu" tab: the database button strip, the database list with its status strip,
// and below a splitter the database tree browser (folder tree and file list).

#include <QWidget>

class QCheckBox;
class QFrame;
class QPushButton;
class QSplitter;
class QTreeWidget;

namespace marl {

class ClickLabel;
class DatabaseListModel;
class Lamp;
class ListView;
class ResultListModel;
class RulePanel;
class StatusPanel;

class IndexTab : public QWidget {
    Q_OBJECT
public:
    explicit IndexTab(QWidget* parent = nullptr);

    // Halves the tab between the database list and the tree area, and the tree area between
    // the folder tree and the file list (runs on every resize of the tab's main panel).
    void PanelDivideIndexResize();
    // The tree switch: its caption follows its state; switching off empties the browser.
    void CheckBoxTreeViewChange();
    void SetGridLines(bool on);
    // Re-reads every translatable text of the tab: buttons, status labels, the tree switch
    // and title, and the headers of both lists.
    void ApplyLanguage();
    // The focused row of the database list, or -1.
    int FocusedRow() const;
    // The row the Edit and Delete dialogs act on: the focused row, else the first selected
    // one; -1 when there is neither.
    int ChosenRow() const;

    RulePanel* PanelButtonIndex;
    QPushButton* BitBtnNewDB;
    QPushButton* BitBtnEditDB;
    QPushButton* BitBtnDeleteDB;
    QPushButton* BitBtnExportDB;
    QPushButton* BitBtnImportDB;
    QPushButton* BitBtnIndexDB;
    RulePanel* PanelDivideIndex;
    QSplitter* SplitterIndexHor;
    QWidget* PanelIndexDB;
    ListView* VSTIndexDB;
    DatabaseListModel* IndexModel;
    RulePanel* PanelStatusIndex;
    StatusPanel* PanelIndexedDB;
    StatusPanel* PanelFileDB;
    StatusPanel* PanelTimeDB;
    StatusPanel* PanelDatabaseDB;
    QWidget* PanelTreeView;
    QSplitter* SplitterTreeView;
    QFrame* PanelFolderTreeView;
    QFrame* PanelTitleTree;
    ClickLabel* PanelDBTree;
    QCheckBox* CheckBoxTreeView;
    Lamp* ProgressBarTreeView;
    QTreeWidget* TreeViewDB;
    ListView* VSTreeView;
    ResultListModel* TreeFilesModel;

signals:
    // The focused database changed (the tree browser shows it).
    void focusedDatabaseChanged(int row);
    // The tree switch was turned on (the tree browser shows the focused database).
    void treePreviewSwitchedOn();

private:
    QWidget* BuildButtonStrip();
    void AnnounceFocusedRow(int row);
    QWidget* BuildDatabasePane();
    QWidget* BuildTreePane();

    // Whether the focused row was selected when the browser last heard of it.
    bool m_announcedSelected = false;
};

}  // namespace marl
