#include "app/Resources.h"

#include <QPainter>
#include <QPixmap>
#include <QSvgRenderer>

// The resources are compiled into a static library, so they must be registered by name.
static void RegisterMarlResources() {
    Q_INIT_RESOURCE(marlfind);
}

namespace marl {

QIcon ProgramIcon() {
    RegisterMarlResources();
    QIcon icon;
    QSvgRenderer renderer(QStringLiteral(":/marlfind/marlfind.svg"));
    if (!renderer.isValid()) return icon;
    for (int size : {16, 24, 32, 48, 64, 128, 256}) {
        QPixmap pixmap(size, size);
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        renderer.render(&painter);
        painter.end();
        icon.addPixmap(pixmap);
    }
    return icon;
}

}  // namespace marl
