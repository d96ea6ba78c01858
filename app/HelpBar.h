#pragma once
// The help bar at the bottom of the main window: a text panel that explains whatever control
// the mouse enters, and two activity lamps (search, index) in 50-pixel cells at its right end.

#include <QFrame>
#include <QHash>

class QLabel;

namespace marl {

class Lamp;

class HelpBar : public QFrame {
    Q_OBJECT
public:
    explicit HelpBar(QWidget* parent = nullptr);

    // Entering `widget` writes the current HelpText of `helpKey` into the bar.
    void Bind(QWidget* widget, const char* helpKey);
    // Like Bind, and moving the mouse over the widget writes the text again.
    void BindHover(QWidget* widget, const char* helpKey);
    // Entering `widget` (a background: window, panel, lamp cell) clears the bar.
    void BindClear(QWidget* widget);

    void SetText(const QString& text);
    QString Text() const;

    QLabel* PanelHelpInfo = nullptr;
    Lamp* ProgressBarSearch = nullptr;
    Lamp* ProgressBarIndex = nullptr;
    QWidget* SearchLampCell = nullptr;
    QWidget* IndexLampCell = nullptr;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The text a widget stands for: a HelpText key, or empty for a background that clears.
    struct Binding {
        QByteArray Key;
        bool Hover = false;
    };
    void Watch(QWidget* widget, Binding binding);
    void Apply(const Binding& binding);

    QHash<QObject*, Binding> m_bindings;
};

}  // namespace marl
