#include "app/PanelText.h"

#include <QFontMetrics>
#include <QLabel>
#include <algorithm>

namespace marl {

namespace {

constexpr int kPanelMargin = 40;  // pixels kept free at the panel's right end
const QString kMiddle = QStringLiteral("...");

// The first ceil(kept/2) and the last floor(kept/2) characters around "...", with the cut
// points moved off the middle of a surrogate pair.
QString KeepEnds(const QString& text, qsizetype kept) {
    qsizetype head = (kept + 1) / 2;
    qsizetype tailStart = text.size() - kept / 2;
    if (head > 0 && text.at(head - 1).isHighSurrogate()) --head;
    if (tailStart < text.size() && text.at(tailStart).isLowSurrogate()) ++tailStart;
    return text.left(head) + kMiddle + text.mid(tailStart);
}

}  // namespace

QString ShortenMiddle(const QFontMetrics& metrics, const QString& text, int maxWidth) {
    if (metrics.horizontalAdvance(text) <= maxWidth) return text;
    // The widest shortening that fits: the width grows with the characters kept.
    qsizetype low = 0;
    qsizetype high = text.size() - 1;
    while (low < high) {
        const qsizetype mid = (low + high + 1) / 2;
        if (metrics.horizontalAdvance(KeepEnds(text, mid)) <= maxWidth)
            low = mid;
        else
            high = mid - 1;
    }
    return KeepEnds(text, low);
}

QString FitPathInPanel(const QLabel& panel, const std::string& label, const std::string& path) {
    const QFontMetrics metrics = panel.fontMetrics();
    const QString head = QString::fromStdString(label);
    const int room = std::max(panel.width() - kPanelMargin - metrics.horizontalAdvance(head), 0);
    return head + ShortenMiddle(metrics, QString::fromUtf8(path.data(), static_cast<qsizetype>(path.size())), room);
}

}  // namespace marl
