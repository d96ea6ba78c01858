// The keyboard shortcuts of the main window, with the meanings they have in other desktop
// programs: Ctrl+F finds (the query box), F5 runs the search again, Ctrl+Q quits as closing
// the window does, Delete on the database list deletes the chosen database. Ctrl+A in the
// result list (select all) is the list's own key. Each shortcut acts through the control a
// click would use, so the busy rules and notices are the same as for the mouse.

#include <QComboBox>
#include <QKeySequence>
#include <QLineEdit>
#include <QPushButton>
#include <QShortcut>
#include <QTabWidget>

#include "app/IndexTab.h"
#include "app/SearchTab.h"
#include "app/TMarlMain.h"
#include "core/RunState.h"
#include "ui/ListView.h"

namespace marl {

void TMarlMain::InstallShortcuts() {
    auto* find = new QShortcut(QKeySequence::Find, this);
    find->setObjectName("ShortcutFind");
    connect(find, &QShortcut::activated, this, [this] {
        PageControl1->setCurrentWidget(Search);
        Search->ComboTypeYourSearch->setFocus(Qt::ShortcutFocusReason);
        Search->ComboTypeYourSearch->lineEdit()->selectAll();
    });

    auto* again = new QShortcut(QKeySequence(Qt::Key_F5), this);
    again->setObjectName("ShortcutSearchAgain");
    connect(again, &QShortcut::activated, this, [this] {
        // During a search the button stops it; F5 never does.
        if (AppRunState().SearchingActive) return;
        PageControl1->setCurrentWidget(Search);
        Search->BitBtnSearch->click();
    });

    auto* quit = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q), this);
    quit->setObjectName("ShortcutQuit");
    connect(quit, &QShortcut::activated, this, &QWidget::close);

    auto* remove = new QShortcut(QKeySequence::Delete, Index->VSTIndexDB, nullptr, nullptr, Qt::WidgetShortcut);
    remove->setObjectName("ShortcutDeleteDatabase");
    connect(remove, &QShortcut::activated, Index->BitBtnDeleteDB, &QPushButton::click);
}

}  // namespace marl
