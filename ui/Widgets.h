#pragma once
// Small widgets the windows are built from: link texts, activity lamps, panels that place
// their children by the program's own resize rules, status panels, collapsible roll-out
// panels and the digits-only key filter of the size fields.

#include <QFrame>
#include <QLabel>
#include <QObject>
#include <QWidget>
#include <functional>

class QToolButton;
class QVBoxLayout;

namespace marl {

// A text that acts on a left click (the "Setup" and "About" links, the tree title).
class ClickLabel : public QLabel {
    Q_OBJECT
public:
    explicit ClickLabel(const QString& text, QWidget* parent = nullptr);
signals:
    void clicked();

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;
};

// A rounded activity lamp: a soft light colour at rest, the highlight colour while active.
class Lamp : public QWidget {
    Q_OBJECT
public:
    explicit Lamp(QWidget* parent = nullptr, QSize size = QSize(40, 14));
    void SetActive(bool active);
    bool IsActive() const { return m_active; }
    QSize sizeHint() const override { return m_size; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QSize m_size;
    bool m_active = false;
};

// A framed panel whose children are placed by a resize rule (the status strips and the
// button strip follow exact arithmetic on every resize).
class RulePanel : public QFrame {
    Q_OBJECT
public:
    explicit RulePanel(QWidget* parent = nullptr);
    void SetRule(std::function<void(QSize)> rule);
    void ApplyRule();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    std::function<void(QSize)> m_rule;
};

// One sunken panel of a status strip: a label followed directly by a value. A caption wider
// than the panel ends in "…", so that a cut number never reads as another number.
class StatusPanel : public QLabel {
    Q_OBJECT
public:
    StatusPanel(const QString& objectName, const QString& designText, QWidget* parent);

    // Shows `label` followed by `value`.
    void SetCaption(const QString& label, const QString& value = {});
    // Puts `label` (another language's) in front of the value shown now.
    void SetLabel(const QString& label);
    const QString& Label() const { return m_label; }
    // The panel width that shows `text` whole.
    int NeededWidth(const QString& text) const;
    // The caption as the panel draws it at its present width: whole, or cut with "…" at its end.
    QString ShownText() const;

signals:
    // The caption changed through SetCaption or SetLabel.
    void captionChanged();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QRect TextRoom() const;
    QString m_label;
};

// A panel with a header button that collapses and expands its content.
class RolloutPanel : public QFrame {
    Q_OBJECT
public:
    RolloutPanel(const QString& objectName, const QString& caption, QWidget* parent = nullptr);
    QWidget* Content() const { return m_content; }
    QToolButton* HeaderButton() const { return m_header; }
    bool IsCollapsed() const;
    void SetCollapsed(bool collapsed);

private:
    QToolButton* m_header;
    QWidget* m_content;
};

// Key filter of the size fields: a typed character passes only if it is a digit "0".."9" or
// backspace; every other key press that types a character is discarded.
class DigitsOnlyFilter : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};

}  // namespace marl
