#include "app/HelpTab.h"

#include <QGridLayout>
#include <QLabel>
#include <QScrollArea>
#include <QTabWidget>
#include <QVBoxLayout>

#include "settings/UiText.h"

namespace marl {

namespace {

// One row of a help table: left, middle and right panel texts; a header row is darker.
struct HelpRow {
    const char* Left;
    const char* Middle;
    const char* Right;
    bool Header;
};

constexpr HelpRow kBasicRows[] = {
    {"Operators", "", "Function", true},
    {"Space", "", "AND", false},
    {"//", "", "OR", false},
    {"<>", "", "Folders", false},
    {"Wildcards", "", "Function", true},
    {"*", "", "Matches Zero or More Characters", false},
    {"?", "", "Matches One Character", false},
    {"Keyboard & Mouse", "", "Function", true},
    {"Enter KeyBoard", "", "Open File", false},
    {"Double Click on Column Name", "", "Open File", false},
    {"Double Click on Column Folder", "", "Open Folder", false},
    {"Type of Search", "", "Found", true},
    {"Full", "program", "tjvinterpreterprogram.bmp", false},
    {"Classic", "program.*", "program.pt", false},
    {"Fuzzy", "rpgoram fioels", "Program Files", false},
    {"Sensitive", "ProGram.*", "ProGram.txt", false},
};

constexpr HelpRow kSearchRows[] = {
    {"Search Files", nullptr, "Found", true},
    {"*.*", nullptr, "All Files and Folders", false},
    {"doc", nullptr, "Files and Folders  that contain the word(s): doc", false},
    {"peter doc", nullptr, "Files and Folders  that contain the word(s): peter AND doc", false},
    {"peter doc // mike jpg", nullptr, "Files and Folders  that contain the word(s): (peter AND doc) OR (mike AND jpg)",
     false},
    {"Search Files with Wildcards", nullptr, "Found", true},
    {"*.doc", nullptr, "Files and folders with extension: doc", false},
    {"a*.*", nullptr, "All Files and Folders that begin with the letter: a", false},
    {"a*.* // b*.*", nullptr, "All Files and Folders that begin with the letter: a OR b", false},
    {"*?is???t*", nullptr, "This is a test", false},
    {"Search Files In Path", nullptr, "Found", true},
    {"*.* <system32>", nullptr, "Anything in any PATH that contains the Word: system32", false},
    {"*.jpg <Canon> <Nikon>", nullptr, "Any .jpg file in any PATH that contains the Words 'Canon' AND 'Nikon'", false},
    {"*.* <d:\\test>", nullptr, "Anything in any PATH that contains the Word 'd:\\test'", false},
};

QLabel* MakePanel(const char* text, bool header, QWidget* parent) {
    auto* panel = new QLabel(QString::fromUtf8(text), parent);
    panel->setTextFormat(Qt::PlainText);
    panel->setFrameStyle(QFrame::StyledPanel | QFrame::Plain);
    panel->setMargin(3);
    panel->setAutoFillBackground(true);
    QPalette pal = panel->palette();
    if (header) {
        pal.setColor(QPalette::Window, pal.color(QPalette::Mid));
        pal.setColor(QPalette::WindowText, pal.color(QPalette::BrightText));
        QFont bold = panel->font();
        bold.setBold(true);
        panel->setFont(bold);
    } else {
        pal.setColor(QPalette::Window, pal.color(QPalette::Base));
    }
    panel->setPalette(pal);
    panel->setTextInteractionFlags(Qt::TextSelectableByMouse);
    return panel;
}

// A page of panel rows; a row without a middle text spans its right panel over both columns.
template <size_t N>
QWidget* MakeTablePage(const QString& name, const HelpRow (&rows)[N], QWidget* parent) {
    auto* scroll = new QScrollArea(parent);
    scroll->setObjectName(name);
    scroll->setWidgetResizable(true);
    scroll->setFrameStyle(QFrame::NoFrame);
    auto* page = new QWidget(scroll);
    auto* grid = new QGridLayout(page);
    grid->setContentsMargins(8, 8, 8, 8);
    grid->setHorizontalSpacing(2);
    grid->setVerticalSpacing(2);
    int line = 0;
    for (const HelpRow& row : rows) {
        grid->addWidget(MakePanel(row.Left, row.Header, page), line, 0);
        if (row.Middle == nullptr) {
            grid->addWidget(MakePanel(row.Right, row.Header, page), line, 1, 1, 2);
        } else {
            grid->addWidget(MakePanel(row.Middle, row.Header, page), line, 1);
            grid->addWidget(MakePanel(row.Right, row.Header, page), line, 2);
        }
        ++line;
    }
    grid->setColumnStretch(0, 2);
    grid->setColumnStretch(1, 1);
    grid->setColumnStretch(2, 3);
    grid->setRowStretch(line, 1);
    scroll->setWidget(page);
    return scroll;
}

}  // namespace

HelpTab::HelpTab(QWidget* parent) : QWidget(parent) {
    setObjectName("HelpTabMain");
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);

    PageControlHelp = new QTabWidget(this);
    PageControlHelp->setObjectName("PageControlHelp");
    TabSheetOperator = MakeTablePage("TabSheetOperator", kBasicRows, PageControlHelp);
    TabSheetSearch = MakeTablePage("TabSheetSearch", kSearchRows, PageControlHelp);
    PageControlHelp->addTab(TabSheetOperator, "Basic");
    PageControlHelp->addTab(TabSheetSearch, "Search Files");
    layout->addWidget(PageControlHelp, 1);

    PanelTextUnicode = new QLabel(QString::fromStdString(UiText("vCap2000")), this);
    PanelTextUnicode->setObjectName("PanelTextUnicode");
    PanelTextUnicode->setWordWrap(true);
    PanelTextUnicode->setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
    PanelTextUnicode->setMargin(6);
    layout->addWidget(PanelTextUnicode);
}

}  // namespace marl
