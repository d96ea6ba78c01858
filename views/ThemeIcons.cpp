#include "views/ThemeIcons.h"

#include <QMimeDatabase>
#include <QMimeType>
#include <QPixmap>

namespace marl {

namespace {

constexpr char kFolderKey[] = "/";
constexpr char kFolderMimeType[] = "inode/directory";

// The cache key of a row: folders share one, files go by their extension (a name without one
// has the empty key).
std::string KeyOf(const ResultRecord& row) {
    if (row.IsFolder()) return kFolderKey;
    std::string key(NameExtension(row.Name));
    for (char& c : key)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return key;
}

// The theme icon as pixmaps at list size, for normal and double-density screens, so that
// painting never asks the theme (and its files) again.
QIcon ReadyIcon(const QIcon& themed) {
    QIcon ready;
    for (const qreal ratio : {1.0, 2.0}) {
        const QPixmap pixmap = themed.pixmap(QSize(16, 16), ratio);
        if (!pixmap.isNull()) ready.addPixmap(pixmap);
    }
    return ready;
}

}  // namespace

void ThemeIconCache::Resolve(std::span<const ResultRecord> rows) {
    static const QMimeDatabase mimeDatabase;
    for (const ResultRecord& row : rows) {
        std::string key = KeyOf(row);
        if (m_byExtension.count(key) != 0) continue;
        QMimeType type = key == kFolderKey ? mimeDatabase.mimeTypeForName(QString::fromLatin1(kFolderMimeType))
                                           : mimeDatabase.mimeTypeForFile(QString::fromUtf8("x" + key),
                                                                          QMimeDatabase::MatchExtension);
        Entry entry;
        // A name without an extension tells nothing: the list's own file icon stands.
        if (type.isValid() && !key.empty()) {
            entry.MimeType = type.name();
            entry.Icon = IconForMimeType(type.name(), type.iconName(), type.genericIconName());
        }
        m_byExtension.emplace(std::move(key), entry);
    }
}

const QIcon* ThemeIconCache::IconForMimeType(const QString& name, const QString& iconName,
                                             const QString& genericIconName) {
    auto it = m_icons.find(name.toStdString());
    if (it == m_icons.end()) {
        // The type's own icon, else its generic one (a text file's, an image's), else none.
        QIcon themed = QIcon::fromTheme(iconName);
        if (themed.isNull()) themed = QIcon::fromTheme(genericIconName);
        it = m_icons.emplace(name.toStdString(), themed.isNull() ? QIcon() : ReadyIcon(themed)).first;
    }
    return it->second.isNull() ? nullptr : &it->second;
}

const ThemeIconCache::Entry* ThemeIconCache::Lookup(const ResultRecord& row) const {
    const auto it = m_byExtension.find(KeyOf(row));
    return it == m_byExtension.end() ? nullptr : &it->second;
}

const QIcon* ThemeIconCache::Find(const ResultRecord& row) const {
    const Entry* entry = Lookup(row);
    return entry ? entry->Icon : nullptr;
}

QString ThemeIconCache::MimeTypeName(const ResultRecord& row) const {
    const Entry* entry = Lookup(row);
    return entry ? entry->MimeType : QString();
}

void ThemeIconCache::Clear() {
    m_byExtension.clear();
    m_icons.clear();
}

}  // namespace marl
