#pragma once
// The Search tab's guide for a first start: while no database has been indexed (the search
// list, which lists indexed databases only, is empty) and the result list shows nothing, the
// result list's area says how to begin instead of showing an empty list.

#include <QLabel>

class QAbstractItemModel;
class QAbstractItemView;

namespace marl {

class FirstStartHint : public QLabel {
    Q_OBJECT
public:
    FirstStartHint(QAbstractItemView* results, QAbstractItemModel* searchDatabases);

    // Re-reads the text in the language in use.
    void ApplyLanguage();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Shown exactly while both lists are empty, over the whole visible area of the results.
    void Update();

    QAbstractItemView* m_results;
    QAbstractItemModel* m_searchDatabases;
};

}  // namespace marl
