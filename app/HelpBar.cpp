#include "app/HelpBar.h"

#include <QAbstractScrollArea>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>

#include "ui/Widgets.h"
#include "settings/UiText.h"

namespace marl {

HelpBar::HelpBar(QWidget* parent) : QFrame(parent) {
    setObjectName("PanelStatusHelp");
    setFixedHeight(28);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(2, 2, 2, 2);
    layout->setSpacing(2);

    PanelHelpInfo = new QLabel("Help", this);
    PanelHelpInfo->setObjectName("PanelHelpInfo");
    PanelHelpInfo->setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
    PanelHelpInfo->setTextFormat(Qt::PlainText);
    PanelHelpInfo->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    PanelHelpInfo->setIndent(4);
    layout->addWidget(PanelHelpInfo, 1);

    auto makeCell = [this, layout](const QString& cellName, const QString& lampName, Lamp*& lamp) {
        auto* cell = new QFrame(this);
        cell->setObjectName(cellName);
        cell->setFixedWidth(50);
        cell->setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
        auto* cellLayout = new QHBoxLayout(cell);
        cellLayout->setContentsMargins(4, 4, 4, 4);
        lamp = new Lamp(cell, QSize(40, 14));
        lamp->setObjectName(lampName);
        cellLayout->addWidget(lamp, 0, Qt::AlignCenter);
        layout->addWidget(cell);
        return cell;
    };
    SearchLampCell = makeCell("PanelProgressSearch", "ProgressBarSearch", ProgressBarSearch);
    IndexLampCell = makeCell("PanelProgressIndex", "ProgressBarIndex", ProgressBarIndex);
}

void HelpBar::Bind(QWidget* widget, const char* helpKey) {
    Watch(widget, {QByteArray(helpKey), false});
}

void HelpBar::BindHover(QWidget* widget, const char* helpKey) {
    widget->setMouseTracking(true);
    Watch(widget, {QByteArray(helpKey), true});
}

void HelpBar::BindClear(QWidget* widget) {
    Watch(widget, {QByteArray(), false});
}

void HelpBar::Watch(QWidget* widget, Binding binding) {
    m_bindings.insert(widget, binding);
    widget->installEventFilter(this);
    // A list's rows live in its viewport: entering the rows is entering the list.
    if (auto* area = qobject_cast<QAbstractScrollArea*>(widget)) {
        m_bindings.insert(area->viewport(), binding);
        area->viewport()->installEventFilter(this);
    }
}

void HelpBar::SetText(const QString& text) {
    PanelHelpInfo->setText(text);
}

QString HelpBar::Text() const {
    return PanelHelpInfo->text();
}

void HelpBar::Apply(const Binding& binding) {
    SetText(binding.Key.isEmpty() ? QString() : QString::fromStdString(HelpText(binding.Key.toStdString())));
}

bool HelpBar::eventFilter(QObject* watched, QEvent* event) {
    const QEvent::Type type = event->type();
    if (type != QEvent::Enter && type != QEvent::Leave && type != QEvent::MouseMove)
        return QFrame::eventFilter(watched, event);
    auto it = m_bindings.constFind(watched);
    if (it == m_bindings.constEnd()) return QFrame::eventFilter(watched, event);
    if (type == QEvent::Enter || (type == QEvent::MouseMove && it->Hover)) {
        Apply(*it);
    } else if (type == QEvent::Leave) {
        // Moving from a control back onto the panel that holds it enters nothing new, so
        // the nearest bound ancestor (a background clears) speaks for the place now under
        // the mouse. Moving onto another control enters it right after and overrides this.
        auto* widget = qobject_cast<QWidget*>(watched);
        for (QWidget* up = widget ? widget->parentWidget() : nullptr; up; up = up->parentWidget()) {
            auto found = m_bindings.constFind(up);
            if (found == m_bindings.constEnd()) continue;
            // The viewport of a list is part of that list, not a place of its own.
            if (qobject_cast<QAbstractScrollArea*>(up) && widget == static_cast<QAbstractScrollArea*>(up)->viewport())
                break;
            Apply(*found);
            break;
        }
    }
    return QFrame::eventFilter(watched, event);
}

}  // namespace marl
