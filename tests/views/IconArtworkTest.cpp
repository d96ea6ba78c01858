// The artwork as the program loads it: every image of the three icon sets and the program
// icon comes from the compiled resources and renders in Qt's SVG renderer at list size.

#include <gtest/gtest.h>

#include <QDir>
#include <QImage>
#include <QPainter>
#include <QSvgRenderer>
#include <vector>

#include "views/TypeIconIndex.h"

namespace {

QImage Render(const QString& path, int size) {
    QSvgRenderer renderer(path);
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    if (!renderer.isValid()) return image;
    QPainter painter(&image);
    renderer.render(&painter);
    return image;
}

// Share of pixels that are mostly opaque.
double Coverage(const QImage& image) {
    int opaque = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qAlpha(image.pixel(x, y)) > 128) ++opaque;
    return double(opaque) / (image.width() * image.height());
}

struct IconSet {
    const char* Group;
    int Count;
};

TEST(IconArtworkTest, EverySetHasItsImagesAndEachRendersAt16And48Pixels) {
    const IconSet sets[] = {{"list", marl::kListIconCount}, {"header", 12}, {"button", 19}};
    for (const IconSet& set : sets) {
        const QString folder = QStringLiteral(":/icons/%1").arg(QLatin1String(set.Group));
        EXPECT_EQ(QDir(folder).entryList().size(), set.Count) << set.Group;
        std::vector<QImage> rendered;
        for (int i = 0; i < set.Count; ++i) {
            const QString path = QStringLiteral("%1/%2.svg").arg(folder).arg(i, 2, 10, QLatin1Char('0'));
            SCOPED_TRACE(path.toStdString());
            QSvgRenderer renderer(path);
            ASSERT_TRUE(renderer.isValid());
            EXPECT_EQ(renderer.defaultSize(), QSize(16, 16));
            for (int size : {16, 48}) {
                const double coverage = Coverage(Render(path, size));
                EXPECT_GT(coverage, 0.15) << size << " px";
                EXPECT_LT(coverage, 0.95) << size << " px";
            }
            rendered.push_back(Render(path, 16));
        }
        // No image of a set is a copy of another one of the same set.
        for (std::size_t a = 0; a < rendered.size(); ++a)
            for (std::size_t b = a + 1; b < rendered.size(); ++b)
                EXPECT_NE(rendered[a], rendered[b]) << set.Group << " " << a << " and " << b;
    }
    // The tree browser's ".lng" index lies outside the set on purpose: it must show nothing.
    EXPECT_FALSE(QFile::exists(QStringLiteral(":/icons/list/30.svg")));
}

TEST(IconArtworkTest, ProgramIconRendersAtEverySizeItIsShownAt) {
    const QString path = QStringLiteral(":/icons/marlfind.svg");
    ASSERT_TRUE(QSvgRenderer(path).isValid());
    for (int size : {16, 22, 32, 48, 128, 256}) EXPECT_GT(Coverage(Render(path, size)), 0.8) << size;
}

}  // namespace
