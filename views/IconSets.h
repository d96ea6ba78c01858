#pragma once
// The program's three icon sets and its own picture, loaded from the compiled-in SVG artwork.
// Every image is rendered once, at list size and at twice that for high-density screens, on
// first use; painting a list afterwards only picks a ready pixmap.

#include <QIcon>

class QAbstractButton;

namespace marl {

// Images per set: file types (ListIconSet), column headers, buttons.
inline constexpr int kHeaderIconCount = 12;
inline constexpr int kButtonIconCount = 19;

// Header images the lists name.
namespace HeaderImage {
inline constexpr int Database = 0;
inline constexpr int Modified = 1;
inline constexpr int Folder = 2;
inline constexpr int Name = 3;
inline constexpr int Size = 4;
inline constexpr int Extension = 5;
inline constexpr int IncludeFolder = 6;
inline constexpr int ExcludeFolder = 7;
inline constexpr int IndexDuration = 8;
inline constexpr int Scheduled = 9;
inline constexpr int DiskId = 10;
inline constexpr int IconsColumn = 11;
}  // namespace HeaderImage

// Button images the windows name.
namespace ButtonImage {
inline constexpr int Search = 0;
inline constexpr int Stop = 1;
inline constexpr int OpenFolder = 2;
inline constexpr int NewDatabase = 3;
inline constexpr int EditDatabase = 4;
inline constexpr int DeleteDatabase = 5;
inline constexpr int Export = 6;
inline constexpr int Import = 7;
inline constexpr int Index = 8;
inline constexpr int SelectAll = 9;
inline constexpr int SelectNone = 10;
inline constexpr int InvertSelection = 11;
inline constexpr int Ok = 12;
inline constexpr int Cancel = 13;
inline constexpr int SelectArchive = 14;
inline constexpr int OpenFile = 15;
inline constexpr int ChangePath = 16;
inline constexpr int Setup = 17;
inline constexpr int CheckVersion = 18;
}  // namespace ButtonImage

// Image `index` of a set; an index outside the set gives a null icon (nothing is drawn), which
// is how the tree browser's ".lng" rows show no icon.
const QIcon& ListIcon(int index);
const QIcon& HeaderIcon(int index);
const QIcon& ButtonIcon(int index);

// The program picture (window, tray, About box, desktop entry).
const QIcon& AppIcon();

// Puts button image `index` on a button at the set's 16-pixel size.
void SetButtonIcon(QAbstractButton* button, int index);

}  // namespace marl
