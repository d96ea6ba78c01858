/*
 * Implements the small building-block widgets. ClickLabel emits clicked on a left-button release
 * inside itself, and Lamp draws a pill shape whose fill follows SetActive. RulePanel calls a
 * caller-supplied placement function with its own size whenever it resizes. StatusPanel keeps the
 * label part of its caption apart from the value so the label can be swapped, and paints its text
 * itself, cut on the right inside a padded rectangle. RolloutPanel ties a checkable header button
 * to whether its content is visible. DigitsOnlyFilter swallows typed characters other than single
 * digits.
 */
#include "ui/Widgets.h"

#include <QFontMetricsF>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QResizeEvent>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

namespace marl {

ClickLabel::ClickLabel(const QString& text, QWidget* parent) : QLabel(text, parent) {
    setCursor(Qt::PointingHandCursor);
}

void ClickLabel::mouseReleaseEvent(QMouseEvent* event) {
    // A release outside the label means the pointer was dragged off, so no click is emitted; the
    // base handler runs in both cases.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) emit clicked();
    QLabel::mouseReleaseEvent(event);
}

Lamp::Lamp(QWidget* parent, QSize size) : QWidget(parent), m_size(size) {
    setFixedSize(size);
    setAttribute(Qt::WA_Hover);
}

void Lamp::SetActive(bool active) {
    // An unchanged state returns early, so no repaint is scheduled.
    if (m_active == active) return;
    m_active = active;
    update();
}

void Lamp::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor fill = m_active ? palette().color(QPalette::Highlight) : palette().color(QPalette::Light);
    painter.setPen(QPen(palette().color(QPalette::Dark), 1));
    painter.setBrush(fill);
    // The half-pixel inset puts the 1-pixel pen on pixel centres so the outline is not clipped. A
    // radius of half the height gives round ends: at the default 40x14 the rect is 13 high and the
    // radius is 6.5.
    const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    const qreal radius = r.height() / 2.0;
    painter.drawRoundedRect(r, radius, radius);
}

RulePanel::RulePanel(QWidget* parent) : QFrame(parent) {}

void RulePanel::SetRule(std::function<void(QSize)> rule) {
    m_rule = std::move(rule);
    // The rule runs at once, so children are placed at the current size without waiting for a
    // resize.
    ApplyRule();
}

void RulePanel::ApplyRule() {
    if (m_rule) m_rule(size());
}

void RulePanel::resizeEvent(QResizeEvent* event) {
    // The base handler runs first, then the rule receives the new size().
    QFrame::resizeEvent(event);
    ApplyRule();
}

namespace {
constexpr int kStatusTextPadding = 3;  // pixels between the frame and the text, on each side
}  // namespace

StatusPanel::StatusPanel(const QString& objectName, const QString& designText, QWidget* parent)
    : QLabel(designText, parent), m_label(designText) {
    setObjectName(objectName);
    setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
    setTextFormat(Qt::PlainText);
    setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    // A long value (a path being indexed) must never widen the strip.
    setMinimumWidth(0);
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
}

void StatusPanel::SetCaption(const QString& label, const QString& value) {
    m_label = label;
    // The label and value are joined with no separator, so the label carries its own spacing.
    setText(label + value);
    emit captionChanged();
}

void StatusPanel::SetLabel(const QString& label) {
    // A caption written without SetCaption has no known value; the label alone is shown then.
    const QString value = text().startsWith(m_label) ? text().mid(m_label.size()) : QString();
    SetCaption(label, value);
}

int StatusPanel::NeededWidth(const QString& text) const {
    // The exact advance, rounded up, and a pixel more: eliding compares unrounded widths.
    const double advance = QFontMetricsF(font()).horizontalAdvance(text);
    // Example: an advance of 50.2 becomes 51, plus 1 is 52; with a frame width of 1, the frame and
    // padding add 2*(1+3)=8, giving 60.
    return static_cast<int>(std::ceil(advance)) + 1 + 2 * (frameWidth() + kStatusTextPadding);
}

QRect StatusPanel::TextRoom() const {
    // The padding is horizontal only; vertical centring uses the whole contents height.
    return contentsRect().adjusted(kStatusTextPadding, 0, -kStatusTextPadding, 0);
}

QString StatusPanel::ShownText() const {
    // The max with 0 keeps the width from going negative when the panel is narrower than its
    // padding.
    return fontMetrics().elidedText(text(), Qt::ElideRight, std::max(TextRoom().width(), 0));
}

void StatusPanel::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    // The panel paints its frame and text itself instead of calling QLabel::paintEvent, so what is
    // drawn is the cut text inside TextRoom.
    drawFrame(&painter);
    style()->drawItemText(&painter, TextRoom(), static_cast<int>(alignment()), palette(), isEnabled(), ShownText(),
                          foregroundRole());
}

RolloutPanel::RolloutPanel(const QString& objectName, const QString& caption, QWidget* parent) : QFrame(parent) {
    setObjectName(objectName);
    setFrameStyle(QFrame::StyledPanel | QFrame::Plain);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(1, 1, 1, 1);
    layout->setSpacing(0);
    m_header = new QToolButton(this);
    m_header->setObjectName(objectName + "Header");
    m_header->setText(caption);
    m_header->setCheckable(true);
    m_header->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    m_header->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    m_header->setMinimumHeight(24);
    m_header->setAutoRaise(true);
    m_header->setMouseTracking(true);
    QFont bold = m_header->font();
    bold.setBold(true);
    m_header->setFont(bold);
    m_content = new QWidget(this);
    layout->addWidget(m_header);
    layout->addWidget(m_content);
    // Checked means expanded, so the header's state is the opposite of collapsed.
    connect(m_header, &QToolButton::toggled, this, [this](bool expanded) { SetCollapsed(!expanded); });
    SetCollapsed(true);
}

bool RolloutPanel::IsCollapsed() const {
    // isVisibleTo(this) answers correctly even while the whole panel is hidden, where isVisible
    // would always be false.
    return !m_content->isVisibleTo(this);
}

void RolloutPanel::SetCollapsed(bool collapsed) {
    m_content->setVisible(!collapsed);
    // setChecked runs only when the state differs. Its toggled signal re-enters here once with the
    // same value, finds the states equal and stops.
    if (m_header->isChecked() == collapsed) m_header->setChecked(!collapsed);
    m_header->setArrowType(collapsed ? Qt::RightArrow : Qt::DownArrow);
}

bool DigitsOnlyFilter::eventFilter(QObject* watched, QEvent* event) {
    // Only key presses are filtered; every other event goes to the base filter.
    if (event->type() != QEvent::KeyPress) return QObject::eventFilter(watched, event);
    auto* key = static_cast<QKeyEvent*>(event);
    const QString text = key->text();
    // Keys that type nothing (arrows, Delete, shortcuts with Ctrl) are not character presses.
    if (text.isEmpty() || (key->modifiers() & Qt::ControlModifier)) return false;
    // Backspace passes through to the field.
    if (key->key() == Qt::Key_Backspace) return false;
    const QChar c = text.front();
    if (!c.isPrint()) return false;  // Enter, Tab, Escape
    // True discards the key, so only a text of exactly one character from '0' to '9' passes. For
    // example, "5" passes, while "a" or a non-ASCII digit is swallowed.
    return !(text.size() == 1 && c >= QLatin1Char('0') && c <= QLatin1Char('9'));
}

}  // namespace marl
