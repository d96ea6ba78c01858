#pragma once
// The database tree browser of the "Index Menu" tab: the folder tree of the focused database
// (built from its folder file through tree.txt) and the entries of the selected folder (read
// from its entry file only as far as that folder's block). It reads index files and never
// changes them.

#include <QObject>
#include <functional>
#include <string>

class QCheckBox;
class QTreeWidget;
class QTreeWidgetItem;
class QWidget;

namespace marl {

class ClickLabel;
class DatabaseListModel;
class Lamp;
class ListView;
class ResultListModel;
struct DatabaseEntry;

// What the browser is handed: the database list it follows and the widgets of the tree area.
struct TreeBrowserParts {
    ListView* DatabaseList = nullptr;
    DatabaseListModel* Databases = nullptr;
    std::function<int()> FocusedRow;  // the database list's focused row, -1 when none
    QCheckBox* PreviewSwitch = nullptr;
    ClickLabel* TreeTitle = nullptr;  // a click expands or collapses every node
    Lamp* BusyLamp = nullptr;
    QTreeWidget* Tree = nullptr;
    ListView* Files = nullptr;
    ResultListModel* FilesModel = nullptr;
};

class TreeBrowser : public QObject {
    Q_OBJECT
public:
    // Works on the tree area of `parts`; `databasesFolder` gives the folder of the index files
    // (it may move with the settings); errors go to the error dialog over `owner`. The owner
    // calls ShowDatabaseTree when the focused database changes and PreviewSwitchedOn.
    TreeBrowser(TreeBrowserParts parts, std::function<std::string()> databasesFolder, QWidget* owner);

    // Shows the tree of database-list row `row` (the focused one): empty while an index run
    // writes that database or when that row is not selected; untouched while the preview is off.
    // The first included folder is expanded and selected, which lists its entries.
    void ShowDatabaseTree(int row);
    // Lists the entries of the selected folder, sorted by extension (folders first).
    void TreeViewDBSelectionChanged();
    // Expands every node, or collapses every node when the last click expanded them.
    void PanelDBTreeClick();
    // The preview switch was turned on: shows the focused database when a row is selected.
    void PreviewSwitchedOn();
    // Shows the file list's rows in the current language (the folder rows' extension text).
    void ApplyLanguage();

    // True when the next click on the title collapses (false: expands).
    bool ExpandToggle() const { return m_expandToggle; }
    // The folder path a tree node stands for, as bytes.
    static std::string NodePath(const QTreeWidgetItem* item);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void EmptyBrowser();
    const DatabaseEntry* FocusedEntry() const;
    void ShowTreeOf(const DatabaseEntry& entry);

    TreeBrowserParts m_parts;
    std::function<std::string()> m_databasesFolder;
    QWidget* m_owner;
    QObject* m_treeViewport = nullptr;  // compared only, never used after the tab is gone
    bool m_expandToggle = false;
};

}  // namespace marl
