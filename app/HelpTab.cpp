/*
 * Builds the Help tab: a tab widget with two pages of panel tables, operators and search examples,
 * above a note on language folders. Each table is built from a constant HelpRow array, and its
 * panels first show the design texts. Panels whose texts have keys are collected in m_keyedPanels,
 * so ApplyLanguage can replace their texts with the language's texts. ApplyLanguage also sets the
 * tab titles and the folder note again, and SetLanguageFolders rebuilds the note when the folder
 * list changes.
 */
#include "app/HelpTab.h"

#include <QGridLayout>
#include <QLabel>
#include <QScrollArea>
#include <QTabWidget>
#include <QVBoxLayout>

#include "settings/Language.h"
#include "settings/QtText.h"
#include "settings/UiText.h"

namespace marl {

namespace {

// One row of a help table: left, middle and right panel texts (the design texts) and the keys
// of the texts that replace them when a language is applied (none for the example queries and
// file names, which read the same in every language); a header row is darker.
struct HelpRow {
    const char* Left;
    const char* LeftKey;
    // nullptr means the row has no middle panel and its right panel spans two columns; an empty
    // string still makes an empty middle panel.
    const char* Middle;
    const char* Right;
    // A nullptr key leaves the panel's text as written in every language.
    const char* RightKey;
    bool Header;
};

// Every row here has a middle text, even if empty, so this page keeps three separate columns. The
// search-type rows put an example query in the middle and what it finds on the right.
constexpr HelpRow kBasicRows[] = {
    {"Operators", "vCap4500", "", "Function", "vCap4510", true},
    {"Space", "vCap4520", "", "AND", "vCap4530", false},
    {"//", nullptr, "", "OR", "vCap4540", false},
    {"<>", nullptr, "", "Folders", "vCap4550", false},
    {"Wildcards", "vCap4640", "", "Function", "vCap4510", true},
    {"*", nullptr, "", "Matches Zero or More Characters", "vCap4560", false},
    {"?", nullptr, "", "Matches One Character", "vCap4570", false},
    {"Keyboard & Mouse", "vCap4580", "", "Function", "vCap4510", true},
    {"Enter KeyBoard", "vCap4610", "", "Open File", "vCap4590", false},
    {"Double Click on Column Name", "vCap4620", "", "Open File", "vCap4590", false},
    {"Double Click on Column Folder", "vCap4630", "", "Open Folder", "vCap4600", false},
    {"Type of Search", "vCap4650", "", "Found", "vHlp2005", true},
    {"Full", "vCap6090", "program", "tjvinterpreterprogram.bmp", nullptr, false},
    {"Classic", "vCap6100", "program.*", "program.pt", nullptr, false},
    {"Fuzzy", "vCap6110", "rpgoram fioels", "Program Files", nullptr, false},
    {"Sensitive", "vCap6120", "ProGram.*", "ProGram.txt", nullptr, false},
};

// Every middle text here is nullptr, so each right panel spans the middle and right columns. Rows
// with no left key show example queries.
constexpr HelpRow kSearchRows[] = {
    {"Search Files", "vHlp2000", nullptr, "Found", "vHlp2005", true},
    {"*.*", nullptr, nullptr, "All Files and Folders", "vHlp2010", false},
    {"doc", nullptr, nullptr, "Files and Folders  that contain the word(s): doc", "vHlp2020", false},
    {"peter doc", nullptr, nullptr, "Files and Folders  that contain the word(s): peter AND doc", "vHlp2030", false},
    {"peter doc // mike jpg", nullptr, nullptr,
     "Files and Folders  that contain the word(s): (peter AND doc) OR (mike AND jpg)", "vHlp2040", false},
    {"Search Files with Wildcards", "vHlp2050", nullptr, "Found", "vHlp2005", true},
    {"*.doc", nullptr, nullptr, "Files and folders with extension: doc", "vHlp2060", false},
    {"a*.*", nullptr, nullptr, "All Files and Folders that begin with the letter: a", "vHlp2070", false},
    {"a*.* // b*.*", nullptr, nullptr, "All Files and Folders that begin with the letter: a OR b", "vHlp2080", false},
    {"*?is???t*", nullptr, nullptr, "This is a test", nullptr, false},
    {"Search Files In Path", "vHlp2100", nullptr, "Found", "vHlp2005", true},
    {"*.* <system32>", nullptr, nullptr, "Anything in any PATH that contains the Word: system32", "vHlp2110", false},
    {"*.jpg <Canon> <Nikon>", nullptr, nullptr,
     "Any .jpg file in any PATH that contains the Words 'Canon' AND 'Nikon'", "vHlp2120", false},
    {"*.* <d:\\test>", nullptr, nullptr, "Anything in any PATH that contains the Word 'd:\\test'", "vHlp2130", false},
};

QLabel* MakePanel(const char* text, bool header, QWidget* parent) {
    auto* panel = new QLabel(QString::fromUtf8(text), parent);
    // Plain text makes entries such as "<>" and "<system32>" show literally instead of being read
    // as markup.
    panel->setTextFormat(Qt::PlainText);
    panel->setFrameStyle(QFrame::StyledPanel | QFrame::Plain);
    panel->setMargin(3);
    panel->setAutoFillBackground(true);
    QPalette pal = panel->palette();
    // Header panels take the palette's Mid background, BrightText and a bold font; other panels
    // take the Base background.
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
    // Lets the reader select and copy an example query.
    panel->setTextInteractionFlags(Qt::TextSelectableByMouse);
    return panel;
}

// A page of panel rows; a row without a middle text spans its right panel over both columns.
// The panels whose text has a key are added to `keyed`.
template <size_t N>
QWidget* MakeTablePage(const QString& name, const HelpRow (&rows)[N], QWidget* parent,
                       std::vector<std::pair<QLabel*, const char*>>& keyed) {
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
        QLabel* left = MakePanel(row.Left, row.Header, page);
        QLabel* right = MakePanel(row.Right, row.Header, page);
        grid->addWidget(left, line, 0);
        // A null middle text makes the right panel span columns 1 and 2.
        if (row.Middle == nullptr) {
            grid->addWidget(right, line, 1, 1, 2);
        } else {
            grid->addWidget(MakePanel(row.Middle, row.Header, page), line, 1);
            grid->addWidget(right, line, 2);
        }
        // Only keyed panels are collected; the middle panel never has a key.
        if (row.LeftKey) keyed.emplace_back(left, row.LeftKey);
        if (row.RightKey) keyed.emplace_back(right, row.RightKey);
        ++line;
    }
    // Spare width is split 2:1:3, so the left column gets a third, the middle a sixth and the
    // right column half.
    grid->setColumnStretch(0, 2);
    grid->setColumnStretch(1, 1);
    grid->setColumnStretch(2, 3);
    // An empty stretching row after the last one keeps the rows at the top when the page is taller
    // than they are.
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
    // Both pages append to the same m_keyedPanels, which ApplyLanguage walks as one list.
    TabSheetOperator = MakeTablePage("TabSheetOperator", kBasicRows, PageControlHelp, m_keyedPanels);
    TabSheetSearch = MakeTablePage("TabSheetSearch", kSearchRows, PageControlHelp, m_keyedPanels);
    // The tabs keep these design titles until ApplyLanguage replaces them.
    PageControlHelp->addTab(TabSheetOperator, "Basic");
    PageControlHelp->addTab(TabSheetSearch, "Search Files");
    layout->addWidget(PageControlHelp, 1);

    PanelTextUnicode = new QLabel(QString::fromStdString(LanguageFolderNote(m_languageFolders)), this);
    PanelTextUnicode->setObjectName("PanelTextUnicode");
    PanelTextUnicode->setWordWrap(true);
    PanelTextUnicode->setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
    PanelTextUnicode->setMargin(6);
    layout->addWidget(PanelTextUnicode);
}

void HelpTab::ApplyLanguage() {
    for (const auto& [panel, key] : m_keyedPanels) panel->setText(TextOf(key));
    // Tab indexes 0 and 1 follow the order in which the constructor added the pages.
    PageControlHelp->setTabText(0, TextOf("vCap5000"));
    PageControlHelp->setTabText(1, TextOf("vHlp2000"));
    // Rebuilt from the stored folder list, so the note follows the language too.
    PanelTextUnicode->setText(QString::fromStdString(LanguageFolderNote(m_languageFolders)));
}

void HelpTab::SetLanguageFolders(std::vector<std::string> folders) {
    m_languageFolders = std::move(folders);
    PanelTextUnicode->setText(QString::fromStdString(LanguageFolderNote(m_languageFolders)));
}

}  // namespace marl
