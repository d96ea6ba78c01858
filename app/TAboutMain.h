#pragma once
// The About box: the program picture, name and version, how the program lives on this
// machine and where its files are, and a panel of text that scrolls upwards while the box is
// open.

#include <QDialog>
#include <QStringList>

class QLabel;
class QPushButton;
class QTimer;

namespace marl {

struct ProgramFolders;

// Lines that scroll upwards in a loop, one pixel per tick, while the panel is shown.
class ScrollingText : public QWidget {
    Q_OBJECT
public:
    ScrollingText(QStringList lines, QWidget* parent = nullptr);
    const QStringList& Lines() const { return m_lines; }
    int Offset() const { return m_offset; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void Tick();
    QStringList m_lines;
    QTimer* m_timer;
    int m_offset = 0;  // pixels scrolled since the text last entered at the bottom
};

class TAboutMain : public QDialog {
    Q_OBJECT
public:
    explicit TAboutMain(QWidget* parent = nullptr);

    // Writes the way of living and the folders into LabelFolders, in the current language.
    void ShowFolders(const ProgramFolders& folders);

    QLabel* LabelFolders;
    ScrollingText* ScrollText;
    QPushButton* BitBtnOk;
};

// The lines of the About box: thanks, history and disclaimer.
QStringList AboutLines();

// The text of LabelFolders: one line on the way of living, then one line per kind of file.
QString FoldersText(const ProgramFolders& folders);

}  // namespace marl
