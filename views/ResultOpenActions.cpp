/*
 * Ties the result list's double clicks, Enter key and context menu to the opening functions. Each
 * action takes its path from m_place when one is set, and from the row's recorded path otherwise,
 * and does its work inside RunHandler with m_owner. Menu actions act on the list's selected spans,
 * cut at the model's row count. The limit dialog and the change-path dialog arrive later through
 * SetDialogs; while they are null, the limit notice and the "Change Path" action are skipped.
 */
#include "views/ResultOpenActions.h"

#include <QAction>
#include <QDialog>
#include <QKeyEvent>
#include <QMenu>

#include "ui/ListView.h"
#include "ui/Modal.h"
#include "settings/UiText.h"
#include "views/IconSets.h"
#include "views/OpenActions.h"
#include "views/ResultListModel.h"
#include "views/TChangePathMain.h"
#include "views/TOpen10Main.h"

namespace marl {

ResultOpenActions::ResultOpenActions(ListView* list, ResultListModel* model, QWidget* owner)
    : QObject(owner), m_list(list), m_model(model), m_owner(owner) {
    // The menu is a child of the list, so it is destroyed along with the list. Its captions stay
    // empty until ApplyLanguage runs just below.
    PopupMenuVSTFiles = new QMenu(list);
    PopupMenuVSTFiles->setObjectName("PopupMenuVSTFiles");
    PopupMenuVSTFiles->addSeparator();
    MenuItemOpenFile = PopupMenuVSTFiles->addAction(ButtonIcon(ButtonImage::OpenFile), QString());
    MenuItemOpenFile->setObjectName("MenuItemOpenFile");
    MenuItemOpenFolder = PopupMenuVSTFiles->addAction(ButtonIcon(ButtonImage::OpenFolder), QString());
    MenuItemOpenFolder->setObjectName("MenuItemOpenFolder");
    PopupMenuVSTFiles->addSeparator();
    MenuItemPath = PopupMenuVSTFiles->addAction(ButtonIcon(ButtonImage::ChangePath), QString());
    MenuItemPath->setObjectName("MenuItemPath");
    ApplyLanguage();

    connect(MenuItemOpenFile, &QAction::triggered, this, &ResultOpenActions::MenuItemOpenFileClick);
    connect(MenuItemOpenFolder, &QAction::triggered, this, &ResultOpenActions::MenuItemOpenFolderClick);
    connect(MenuItemPath, &QAction::triggered, this, &ResultOpenActions::MenuItemPathClick);
    // The clicked cell's column decides whether the file, the folder or nothing is opened.
    connect(list, &QAbstractItemView::doubleClicked, this, &ResultOpenActions::VSTSelectFilesINFODblClick);
    list->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(list, &QWidget::customContextMenuRequested, this, &ResultOpenActions::ShowPopupMenu);
    // The list's own key handling would turn Enter into an "activated" signal that a double
    // click also sends; catching the key first keeps the two apart.
    list->installEventFilter(this);
}

void ResultOpenActions::SetDialogs(TOpen10Main* open10, TChangePathMain* changePath) {
    m_open10 = open10;
    m_changePath = changePath;
}

void ResultOpenActions::ApplyLanguage() {
    MenuItemOpenFile->setText(QString::fromStdString(UiText("vCap9030")));
    MenuItemOpenFolder->setText(QString::fromStdString(UiText("vCap9040")));
    MenuItemPath->setText(QString::fromStdString(UiText("vCap9095")));
}

void ResultOpenActions::VSTSelectFilesINFODblClick(const QModelIndex& cell) {
    // Cells in rows the model does not count yet, those waiting for Flush, are ignored.
    if (!cell.isValid() || cell.row() >= m_model->rowCount()) return;
    const ResultRecord& row = m_model->Row(cell.row());
    RunHandler(m_owner, [&] {
        switch (DoubleClickAction(cell.column())) {
            case RowAction::OpenFile:
                if (!m_place) OpenWithDesktop(row.FullPath());
                else if (std::optional<std::string> path = m_place(row, false)) OpenWithDesktop(*path);
                break;
            case RowAction::OpenFolder:
                if (!m_place) OpenFolderWindow(ResultText(row, ResultField::Folder));
                else if (std::optional<std::string> path = m_place(row, true)) OpenFolderWindow(*path);
                break;
            case RowAction::None:
                break;
        }
    });
}

bool ResultOpenActions::VSTSelectFilesINFOKeyDown(int key) {
    // Enter and Return are consumed even when no valid row has focus; every other key is left to
    // the list.
    if (key != Qt::Key_Return && key != Qt::Key_Enter) return false;
    const QModelIndex focused = m_list->currentIndex();
    if (focused.isValid() && focused.row() < m_model->rowCount()) {
        const ResultRecord& row = m_model->Row(focused.row());
        RunHandler(m_owner, [&] {
            if (!m_place) OpenWithDesktop(row.FullPath());
            else if (std::optional<std::string> path = m_place(row, false)) OpenWithDesktop(*path);
        });
    }
    return true;
}

QMenu* ResultOpenActions::VSTSelectFilesINFOGetPopupMenu(int column) {
    // columnAt gives -1 to the right of the last column, and that gets no menu.
    return HasContextMenu(column) ? PopupMenuVSTFiles : nullptr;
}

void ResultOpenActions::ShowPopupMenu(const QPoint& pos) {
    // For a scroll area, the requested position is in viewport coordinates, so it is mapped from
    // the viewport to the screen.
    if (QMenu* menu = VSTSelectFilesINFOGetPopupMenu(m_list->columnAt(pos.x())))
        menu->popup(m_list->viewport()->mapToGlobal(pos));
}

std::vector<std::size_t> ResultOpenActions::SelectedRows() const {
    std::vector<std::size_t> rows;
    for (const auto& [first, last] : m_list->SelectedRowSpans())
        for (int r = first; r <= last && r < m_model->rowCount(); ++r) rows.push_back(static_cast<std::size_t>(r));
    return rows;
}

std::vector<const ResultRecord*> ResultOpenActions::SelectedRecords() const {
    std::vector<const ResultRecord*> records;
    // The pointers point into the model's row vector and stay valid only until that vector is next
    // changed.
    for (std::size_t r : SelectedRows()) records.push_back(&m_model->Row(static_cast<int>(r)));
    return records;
}

template <class Open>
void ResultOpenActions::OpenSelected(Open open) {
    if (m_model->rowCount() > 0) {
        // An error (an opener that cannot be started) ends the loop: the rows after it stay unopened.
        RunHandler(m_owner, [&] {
            // open returns false only when the selection is over the limit; the limit notice is
            // then shown if that dialog is set.
            if (!open(SelectedRecords()) && m_open10) OpenModal(*m_open10);
        });
    }
    // The list is repainted even when there are no rows.
    m_list->viewport()->update();
}

void ResultOpenActions::MenuItemOpenFileClick() {
    OpenSelected([this](const std::vector<const ResultRecord*>& rows) { return OpenFilesOfRows(rows, m_place); });
}

void ResultOpenActions::MenuItemOpenFolderClick() {
    OpenSelected([this](const std::vector<const ResultRecord*>& rows) { return OpenFoldersOfRows(rows, m_place); });
}

void ResultOpenActions::MenuItemPathClick() {
    // The dialog opens only when it exists, the model has rows and something is selected.
    if (!m_changePath || m_model->rowCount() == 0) return;
    if (SelectedRows().empty()) return;
    // The dialog may close after an index run below this handler went on; the selection it
    // applies to is read when it closes (the list takes no input while the dialog is open).
    OpenModal(*m_changePath, [this](int result) {
        if (result != QDialog::Accepted) return;
        // The selection is read again when the dialog closes, and both texts are taken from the
        // dialog at that moment.
        m_model->ChangeFolders(SelectedRows(), m_changePath->SearchText(), m_changePath->ReplaceText());
    });
}

bool ResultOpenActions::eventFilter(QObject* watched, QEvent* event) {
    // Only key presses sent to the list itself are examined; a handled Enter or Return stops
    // there.
    if (watched == m_list && event->type() == QEvent::KeyPress &&
        VSTSelectFilesINFOKeyDown(static_cast<QKeyEvent*>(event)->key()))
        return true;
    return QObject::eventFilter(watched, event);
}

}  // namespace marl
