#include "views/IconSets.h"

#include <QAbstractButton>
#include <QImage>
#include <QPainter>
#include <QPixmap>
#include <QSvgRenderer>
#include <vector>

#include "views/TypeIconIndex.h"

// The artwork is compiled into a static library, so it must be registered by name before use.
static void RegisterIconResources() {
    Q_INIT_RESOURCE(icons);
}

namespace marl {

namespace {

QPixmap Render(QSvgRenderer& renderer, int size) {
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    renderer.render(&painter);
    painter.end();
    return QPixmap::fromImage(std::move(image));
}

// One icon holding ready pixmaps at the given pixel sizes; the icon engine picks the one that
// matches the requested size times the screen's pixel ratio. A missing file gives a null icon.
QIcon LoadIcon(const QString& path, std::initializer_list<int> sizes) {
    RegisterIconResources();
    QSvgRenderer renderer(path);
    QIcon icon;
    if (!renderer.isValid()) return icon;
    for (int size : sizes) icon.addPixmap(Render(renderer, size));
    return icon;
}

std::vector<QIcon> LoadSet(const char* group, int count) {
    std::vector<QIcon> icons;
    icons.reserve(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) {
        const QString path =
            QStringLiteral(":/icons/%1/%2.svg").arg(QLatin1String(group)).arg(i, 2, 10, QLatin1Char('0'));
        icons.push_back(LoadIcon(path, {16, 24, 32, 48}));
    }
    return icons;
}

const QIcon& Pick(const std::vector<QIcon>& set, int index) {
    static const auto* none = new QIcon;
    return index >= 0 && index < static_cast<int>(set.size()) ? set[static_cast<size_t>(index)] : *none;
}

}  // namespace

// The sets live until the process ends: pixmaps must not be destroyed after the application
// object that owns the graphics system is gone.
const QIcon& ListIcon(int index) {
    static const auto* set = new std::vector<QIcon>(LoadSet("list", kListIconCount));
    return Pick(*set, index);
}

const QIcon& HeaderIcon(int index) {
    static const auto* set = new std::vector<QIcon>(LoadSet("header", kHeaderIconCount));
    return Pick(*set, index);
}

const QIcon& ButtonIcon(int index) {
    static const auto* set = new std::vector<QIcon>(LoadSet("button", kButtonIconCount));
    return Pick(*set, index);
}

const QIcon& AppIcon() {
    static const auto* icon =
        new QIcon(LoadIcon(QStringLiteral(":/icons/marlfind.svg"), {16, 22, 24, 32, 48, 64, 128, 256}));
    return *icon;
}

void SetButtonIcon(QAbstractButton* button, int index) {
    button->setIcon(ButtonIcon(index));
    button->setIconSize(QSize(16, 16));
}

}  // namespace marl
