#include "views/TreeBrowser.h"

#include <QCheckBox>
#include <QHelpEvent>
#include <QItemSelectionModel>
#include <QToolTip>
#include <QTreeWidget>

#include "ui/ListView.h"
#include "ui/Modal.h"
#include "ui/Widgets.h"
#include "core/RunState.h"
#include "dbadmin/DatabaseListModel.h"
#include "settings/UiText.h"
#include "views/FolderEntries.h"
#include "views/IconSets.h"
#include "views/ResultListModel.h"
#include "views/TreeOutline.h"
#include "views/TypeIconIndex.h"

namespace marl {

namespace {

// The caption bytes of a node, as the outline gave them (a name need not be valid UTF-8).
constexpr int kCaptionRole = Qt::UserRole;

// Lights the busy lamp for the life of the guard; painted at once, because the work it marks
// keeps the event loop from running.
class BusyLamp {
public:
    explicit BusyLamp(Lamp* lamp) : m_lamp(lamp) { Set(true); }
    ~BusyLamp() { Set(false); }
    BusyLamp(const BusyLamp&) = delete;
    BusyLamp& operator=(const BusyLamp&) = delete;

private:
    void Set(bool active) {
        m_lamp->SetActive(active);
        m_lamp->repaint();
    }
    Lamp* m_lamp;
};

QTreeWidgetItem* MakeItem(const TreeNode& node) {
    auto* item = new QTreeWidgetItem;
    item->setText(0, QString::fromUtf8(node.Caption.data(), static_cast<qsizetype>(node.Caption.size())));
    item->setData(0, kCaptionRole, QByteArray(node.Caption.data(), static_cast<qsizetype>(node.Caption.size())));
    item->setIcon(0, ListIcon(kIconFolder));
    QList<QTreeWidgetItem*> children;
    children.reserve(static_cast<qsizetype>(node.Children.size()));
    for (const TreeNode& child : node.Children) children.append(MakeItem(child));
    item->addChildren(children);
    return item;
}

}  // namespace

TreeBrowser::TreeBrowser(TreeBrowserParts parts, std::function<std::string()> databasesFolder, QWidget* owner)
    : QObject(owner), m_parts(std::move(parts)), m_databasesFolder(std::move(databasesFolder)), m_owner(owner) {
    QTreeWidget* tree = m_parts.Tree;
    tree->setIconSize(QSize(16, 16));
    tree->setUniformRowHeights(true);
    tree->setExpandsOnDoubleClick(true);
    m_treeViewport = tree->viewport();
    m_treeViewport->installEventFilter(this);

    connect(tree, &QTreeWidget::itemSelectionChanged, this,
            [this] { RunHandler(m_owner, [&] { TreeViewDBSelectionChanged(); }); });
    connect(m_parts.TreeTitle, &ClickLabel::clicked, this, &TreeBrowser::PanelDBTreeClick);
}

void TreeBrowser::EmptyBrowser() {
    m_parts.FilesModel->Clear();
    m_parts.Tree->clear();
}

const DatabaseEntry* TreeBrowser::FocusedEntry() const {
    const int row = m_parts.FocusedRow();
    const std::vector<DatabaseEntry>& rows = m_parts.Databases->Rows();
    if (row < 0 || row >= static_cast<int>(rows.size())) return nullptr;
    return &rows[static_cast<size_t>(row)];
}

void TreeBrowser::ShowDatabaseTree(int row) {
    m_parts.DatabaseList->viewport()->update();
    const std::vector<DatabaseEntry>& rows = m_parts.Databases->Rows();
    const DatabaseEntry* entry =
        row >= 0 && row < static_cast<int>(rows.size()) ? &rows[static_cast<size_t>(row)] : nullptr;
    // A half-written index is never shown.
    if (entry && AppRunState().IndexingActive && DatabaseBeingWritten(entry->RealName)) {
        EmptyBrowser();
        return;
    }
    // The row must be selected as well as focused. A mouse press focuses the row a moment
    // before it selects it; the list then hands the row over again (IndexTab), and the tree is
    // built once, for the row the user clicked.
    if (!entry || !m_parts.DatabaseList->selectionModel()->isRowSelected(row)) {
        EmptyBrowser();
        return;
    }
    if (!m_parts.PreviewSwitch->isChecked()) return;
    ShowTreeOf(*entry);
}

void TreeBrowser::ShowTreeOf(const DatabaseEntry& entry) {
    EmptyBrowser();
    m_parts.Files->viewport()->repaint();
    m_parts.Tree->viewport()->repaint();
    m_expandToggle = false;

    std::vector<TreeNode> outline;
    QList<QTreeWidgetItem*> items;
    QTreeWidgetItem* first = nullptr;  // the first included folder: line 0 of the outline
    {
        BusyLamp busy(m_parts.BusyLamp);
        outline = LoadDatabaseTree(m_databasesFolder(), entry.RealName);
        items.reserve(static_cast<qsizetype>(outline.size()));
        for (const TreeNode& node : outline) {
            items.append(MakeItem(node));
            if (node.Line == 0) first = items.back();
        }
        m_parts.Tree->insertTopLevelItems(0, items);
    }
    if (!first && !items.isEmpty()) first = items.front();
    if (!first) return;
    m_parts.Tree->expandItem(first);
    // Selecting the node lists its entries.
    m_parts.Tree->setCurrentItem(first);
}

std::string TreeBrowser::NodePath(const QTreeWidgetItem* item) {
    std::vector<QByteArray> bytes;
    for (const QTreeWidgetItem* node = item; node; node = node->parent())
        bytes.push_back(node->data(0, kCaptionRole).toByteArray());
    std::vector<std::string_view> captions;
    captions.reserve(bytes.size());
    for (auto it = bytes.rbegin(); it != bytes.rend(); ++it)
        captions.emplace_back(it->constData(), static_cast<size_t>(it->size()));
    return TreeNodePath(captions);
}

void TreeBrowser::TreeViewDBSelectionChanged() {
    const QList<QTreeWidgetItem*> selected = m_parts.Tree->selectedItems();
    if (selected.isEmpty()) return;
    ResultListModel* files = m_parts.FilesModel;
    files->Clear();
    const std::string path = NodePath(selected.front());
    const DatabaseEntry* entry = FocusedEntry();
    if (!entry) return;
    if (AppRunState().IndexingActive && DatabaseBeingWritten(entry->RealName)) {
        EmptyBrowser();
        return;
    }
    ResultList rows;
    {
        BusyLamp busy(m_parts.BusyLamp);
        rows = ReadFolderEntries(m_databasesFolder(), entry->RealName, path, entry->NameDatabase);
    }
    for (ResultRecord& row : rows.Rows) files->Append(std::move(row));
    files->Flush();
}

void TreeBrowser::PanelDBTreeClick() {
    QTreeWidget* tree = m_parts.Tree;
    if (tree->topLevelItemCount() > 0) {
        tree->setUpdatesEnabled(false);
        if (m_expandToggle)
            tree->collapseAll();
        else
            tree->expandAll();
        tree->setUpdatesEnabled(true);
    }
    m_expandToggle = !m_expandToggle;
}

void TreeBrowser::PreviewSwitchedOn() {
    const int row = m_parts.FocusedRow();
    if (row >= 0 && m_parts.DatabaseList->selectionModel()->isRowSelected(row)) ShowDatabaseTree(row);
}

void TreeBrowser::ApplyLanguage() {
    // Folder rows show the "Folder" text of the current language; the cells are made when painted.
    m_parts.FilesModel->RowsChanged();
}

bool TreeBrowser::eventFilter(QObject* watched, QEvent* event) {
    // The tool tip of a node is the folder it stands for.
    // The type is tested first: while the tab is being destroyed its viewport still sends events.
    if (event->type() == QEvent::ToolTip && watched == m_treeViewport) {
        const auto* help = static_cast<QHelpEvent*>(event);
        if (const QTreeWidgetItem* item = m_parts.Tree->itemAt(help->pos())) {
            const std::string path = NodePath(item);
            QToolTip::showText(help->globalPos(), QString::fromUtf8(path.data(), static_cast<qsizetype>(path.size())),
                               m_parts.Tree->viewport());
        } else {
            QToolTip::hideText();
        }
        return true;
    }
    return QObject::eventFilter(watched, event);
}

}  // namespace marl
