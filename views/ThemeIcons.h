#pragma once
// The result list's icons from the desktop's icon theme: each row's MIME type is told from its
// name alone (never from the file's content), and the theme's icon for that type is looked up
// once and kept as ready pixmaps, one icon per MIME type. Painting only reads the cache; the
// lookups (theme folders on disk) happen when rows are added, before the list paints them.

#include <QIcon>
#include <QString>
#include <span>
#include <string>
#include <unordered_map>

#include "search/ResultRecord.h"

namespace marl {

class ThemeIconCache {
public:
    // Resolves the MIME types and theme icons of `rows` not met before.
    void Resolve(std::span<const ResultRecord> rows);
    // The theme's icon for a row whose type was resolved; nullptr when the row's type is
    // unknown to the cache or the theme has no icon for it (the list then shows its own icon).
    // Reads nothing from disk.
    const QIcon* Find(const ResultRecord& row) const;
    // The MIME type name a row was resolved to; empty when it was not.
    QString MimeTypeName(const ResultRecord& row) const;
    // Forgets everything (another icon theme).
    void Clear();

private:
    struct Entry {
        QString MimeType;
        const QIcon* Icon = nullptr;  // into m_icons; null when the theme has none
    };
    const Entry* Lookup(const ResultRecord& row) const;
    const QIcon* IconForMimeType(const QString& name, const QString& iconName, const QString& genericIconName);

    // Key: "/" for folders, else the name's extension with ASCII letters lower-cased.
    std::unordered_map<std::string, Entry> m_byExtension;
    // Per MIME type name; a null icon where the theme has none. A node map: entries point into it.
    std::unordered_map<std::string, QIcon> m_icons;
};

}  // namespace marl
