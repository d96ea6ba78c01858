#include "app/InstantSearch.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>

#include "app/SearchRunController.h"
#include "app/SearchTab.h"
#include "ui/Modal.h"

namespace marl {

InstantSearch::InstantSearch(SearchTab& tab, SearchRunController& runs, QWidget* window)
    : QObject(window), m_tab(tab), m_runs(runs), m_window(window) {
    m_pause.setSingleShot(true);
    m_pause.setInterval(kPauseMs);
    m_pause.setTimerType(Qt::PreciseTimer);  // the pause is part of the time to the first hits
    connect(&m_pause, &QTimer::timeout, this, &InstantSearch::PauseOver);
    // Edits by the user only: the design text a language change puts there starts nothing.
    connect(tab.ComboTypeYourSearch->lineEdit(), &QLineEdit::textEdited, this, &InstantSearch::Edited);
    connect(tab.ComboTypeYourSearch, &QComboBox::activated, this, &InstantSearch::Edited);
    // Enter and the button search now: a pending pause would search a second time.
    connect(tab.BitBtnSearch, &QPushButton::pressed, &m_pause, &QTimer::stop);
    connect(tab.BitBtnSearch, &QPushButton::clicked, &m_pause, &QTimer::stop);
    connect(tab.CheckInstant, &QCheckBox::toggled, this, [this](bool on) {
        if (!on) m_pause.stop();
    });
}

void InstantSearch::Edited() {
    if (!m_tab.CheckInstant->isChecked()) return;
    m_runs.StopForTyping();
    m_pause.start();
}

void InstantSearch::PauseOver() {
    // A stopped search that still unwinds below this call is waited for by trying again later.
    RunHandler(m_window, [this] {
        if (!m_runs.SearchAsTyped()) m_pause.start();
    });
}

}  // namespace marl
