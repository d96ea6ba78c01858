#pragma once
// Opening found files and folders from the result list: double click by the clicked column,
// the Enter key, and the context menu "Open File", "Open Folder", "Change Path". One menu
// action opens at most kOpenLimit rows; more show the limit notice instead.

#include <QObject>
#include <cstddef>
#include <utility>
#include <vector>

#include "views/OpenActions.h"

class QAction;
class QMenu;
class QModelIndex;
class QPoint;
class QWidget;

namespace marl {

class ListView;
class ResultListModel;
class TChangePathMain;
class TOpen10Main;
struct ResultRecord;

class ResultOpenActions : public QObject {
    Q_OBJECT
public:
    // Acts on `list` showing `model`; errors go to the error dialog over `owner`.
    ResultOpenActions(ListView* list, ResultListModel* model, QWidget* owner);

    // The two dialogs are created later, in the program's fixed window order.
    void SetDialogs(TOpen10Main* open10, TChangePathMain* changePath);
    // Menu captions from the current interface texts.
    void ApplyLanguage();
    // Where rows are opened (see RowPlace); without one, at their recorded paths.
    void SetRowPlace(RowPlace place) { m_place = std::move(place); }

    // Double click on a cell: column "Name" opens the file, "Folder" to "Database" open its
    // folder, " #" does nothing.
    void VSTSelectFilesINFODblClick(const QModelIndex& cell);
    // Enter or Return opens the file of the focused row, whatever the focused column.
    // Returns true when the key was one of them.
    bool VSTSelectFilesINFOKeyDown(int key);
    // The context menu for a right click in logical column `column` (-1: right of the last
    // column): the menu for the shown columns 0..6, none otherwise.
    QMenu* VSTSelectFilesINFOGetPopupMenu(int column);
    void MenuItemOpenFileClick();
    void MenuItemOpenFolderClick();
    void MenuItemPathClick();

    QMenu* PopupMenuVSTFiles;
    QAction* MenuItemOpenFile;
    QAction* MenuItemOpenFolder;
    QAction* MenuItemPath;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void ShowPopupMenu(const QPoint& pos);
    // Selected rows in display order.
    std::vector<std::size_t> SelectedRows() const;
    std::vector<const ResultRecord*> SelectedRecords() const;
    // Opens (or refuses with the notice) the selected rows; repaints the list.
    template <class Open>
    void OpenSelected(Open open);

    ListView* m_list;
    ResultListModel* m_model;
    QWidget* m_owner;
    TOpen10Main* m_open10 = nullptr;
    TChangePathMain* m_changePath = nullptr;
    RowPlace m_place;
};

}  // namespace marl
