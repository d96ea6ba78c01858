#pragma once
// Search as you type: with the switch beside the Search button on, every edit of the query box
// stops the running search and starts a new one once typing pauses for kPauseMs. Enter and the
// button search at once, as without the switch.

#include <QObject>
#include <QTimer>

namespace marl {

class SearchRunController;
class SearchTab;

class InstantSearch : public QObject {
    Q_OBJECT
public:
    InstantSearch(SearchTab& tab, SearchRunController& runs, QWidget* window);

    // Milliseconds without typing before the search starts.
    static constexpr int kPauseMs = 100;

private:
    void Edited();
    void PauseOver();

    SearchTab& m_tab;
    SearchRunController& m_runs;
    QWidget* m_window;
    QTimer m_pause;
};

}  // namespace marl
