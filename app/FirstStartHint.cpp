/*
 * Lays a hint label over the result list's viewport, shown only while both the search database
 * list and the results are empty. Row changes in either model and resizes of the viewport call
 * Update, which fits the label inside the viewport and sets whether it is visible.
 */
#include "app/FirstStartHint.h"

#include <QAbstractItemModel>
#include <QAbstractItemView>
#include <QEvent>
#include <functional>

#include "settings/QtText.h"

namespace marl {

namespace {

constexpr int kMargin = 24;

// Resets, insertions and removals change row counts; dataChanged does not, so it is not watched.
void WatchRows(QAbstractItemModel* model, QObject* receiver, const std::function<void()>& update) {
    QObject::connect(model, &QAbstractItemModel::modelReset, receiver, update);
    QObject::connect(model, &QAbstractItemModel::rowsInserted, receiver, update);
    QObject::connect(model, &QAbstractItemModel::rowsRemoved, receiver, update);
}

}  // namespace

FirstStartHint::FirstStartHint(QAbstractItemView* results, QAbstractItemModel* searchDatabases)
    : QLabel(results->viewport()), m_results(results), m_searchDatabases(searchDatabases) {
    setObjectName("LabelFirstStart");
    setTextFormat(Qt::PlainText);
    setWordWrap(true);
    setAlignment(Qt::AlignCenter);
    // The list below stays the one that answers the mouse.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setForegroundRole(QPalette::PlaceholderText);
    ApplyLanguage();
    results->viewport()->installEventFilter(this);
    WatchRows(searchDatabases, this, [this] { Update(); });
    WatchRows(results->model(), this, [this] { Update(); });
    Update();
}

void FirstStartHint::ApplyLanguage() {
    setText(TextOf("vCap9600"));
}

bool FirstStartHint::eventFilter(QObject* watched, QEvent* event) {
    // A resize of the viewport refits the label; every event still passes on to QLabel.
    if (watched == m_results->viewport() && event->type() == QEvent::Resize) Update();
    return QLabel::eventFilter(watched, event);
}

void FirstStartHint::Update() {
    // Keeps 24 pixels clear on each side of the results area.
    const QRect area = m_results->viewport()->rect().adjusted(kMargin, kMargin, -kMargin, -kMargin);
    setGeometry(area);
    setVisible(m_searchDatabases->rowCount() == 0 && m_results->model()->rowCount() == 0);
}

}  // namespace marl
