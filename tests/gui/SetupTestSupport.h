#pragma once
// Ground shared by the language and setup dialog tests: a script that answers the program's
// modal dialogs (and records which opened with what text), choosing an entry of a setup box as
// a user does, and a snapshot of every text the windows show.

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAction>
#include <QComboBox>
#include <QDialog>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QTabWidget>
#include <algorithm>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "ui/Modal.h"

namespace marl::test {

// The text a dialog shows: a message box's text or a notice's panel.
inline std::string DialogText(QDialog& dialog) {
    if (auto* box = qobject_cast<QMessageBox*>(&dialog)) return box->text().toStdString();
    if (auto* panel = dialog.findChild<QLabel*>("PanelStop")) return panel->text().toStdString();
    return {};
}

// Answers every modal dialog with "accepted" after running the action registered for its
// class name, if any; remembers the dialogs in opening order with their texts.
class ModalScript {
public:
    ModalScript() {
        SetModalAnswer([this](QDialog& dialog) {
            const std::string name = dialog.objectName().toStdString();
            Opened.push_back(name);
            Texts.push_back(DialogText(dialog));
            if (auto it = Actions.find(name); it != Actions.end()) it->second(dialog);
            return int(QDialog::Accepted);
        });
    }
    ~ModalScript() { SetModalAnswer({}); }
    ModalScript(const ModalScript&) = delete;
    ModalScript& operator=(const ModalScript&) = delete;

    std::map<std::string, std::function<void(QDialog&)>> Actions;
    std::vector<std::string> Opened;
    std::vector<std::string> Texts;
};

// Picks `text` in a drop-down box the way a user's choice does (the box reports it activated).
inline void Choose(QComboBox* box, const QString& text) {
    const int index = box->findText(text);
    ASSERT_GE(index, 0) << text.toStdString();
    box->setCurrentIndex(index);
    emit box->textActivated(text);
}

// Every text a window shows, keyed by where it is: captions, labels, buttons and check
// boxes, tab captions, the texts of editable boxes and the items of fixed lists, the titles
// of shown list columns and menu items. The key is the chain of object names (or class name
// and position) from the window down.
class TextSnapshot {
public:
    // Windows (and everything in them) left out of the snapshot.
    explicit TextSnapshot(std::vector<QObject*> skip = {}) : m_skip(std::move(skip)) {}
    void Add(QWidget* window) { Walk(window, window->objectName().toStdString()); }
    std::map<std::string, std::string> Texts;

private:
    void Put(const std::string& where, const QString& text) { Texts[where] = text.toStdString(); }

    void Walk(QObject* object, const std::string& where) {
        if (std::find(m_skip.begin(), m_skip.end(), object) != m_skip.end()) return;
        if (auto* w = qobject_cast<QWidget*>(object)) Read(w, where);
        if (auto* a = qobject_cast<QAction*>(object)) {
            if (!a->isSeparator()) Put(where + "#action", a->text());
        }
        int position = 0;
        for (QObject* child : object->children()) {
            const std::string name = child->objectName().isEmpty()
                                         ? std::string(child->metaObject()->className()) + "[" +
                                               std::to_string(position) + "]"
                                         : child->objectName().toStdString();
            ++position;
            Walk(child, where + "/" + name);
        }
    }

    void Read(QWidget* w, const std::string& where) {
        if (w->isWindow()) Put(where + "#title", w->windowTitle());
        if (auto* label = qobject_cast<QLabel*>(w)) Put(where, label->text());
        if (auto* button = qobject_cast<QAbstractButton*>(w)) Put(where, button->text());
        if (auto* tabs = qobject_cast<QTabWidget*>(w)) {
            for (int i = 0; i < tabs->count(); ++i) Put(where + "#tab" + std::to_string(i), tabs->tabText(i));
        }
        if (auto* box = qobject_cast<QComboBox*>(w)) {
            if (box->isEditable()) {
                Put(where + "#edit", box->currentText());
            } else {
                for (int i = 0; i < box->count(); ++i) Put(where + "#item" + std::to_string(i), box->itemText(i));
            }
        }
        auto* header = qobject_cast<QHeaderView*>(w);
        if (header && header->model() && header->orientation() == Qt::Horizontal && !header->isHidden()) {
            for (int c = 0; c < header->count(); ++c) {
                if (header->isSectionHidden(c)) continue;
                Put(where + "#column" + std::to_string(c),
                    header->model()->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString());
            }
        }
    }

    std::vector<QObject*> m_skip;
};

}  // namespace marl::test
