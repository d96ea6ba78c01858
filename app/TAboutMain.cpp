/*
 * Builds the About dialog: a header with icon, name and version, a folders label that stays empty
 * until ShowFolders fills it, and a ScrollingText panel. ScrollingText keeps one pixel offset,
 * which Tick advances every 40 ms while the panel is visible. paintEvent reads that offset to
 * place the lines upwards from the bottom edge.
 */
#include "app/TAboutMain.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include "ui/AppState.h"
#include "app/Resources.h"
#include "core/ProgramFolders.h"
#include "settings/QtText.h"

namespace marl {

QStringList AboutLines() {
    return {
        QString::fromUtf8(kProgramName),
        "A file finder for your local and removable disks",
        "",
        "Thanks",
        "to everyone who reported a problem,",
        "suggested an improvement",
        "or translated the program into their language.",
        "",
        "Version 2023.4",
        "named databases of plain text index files",
        "Full, Classic, Fuzzy and Sensitive searches",
        "date, size, folder and content filters",
        "scheduled index updates and a tree preview",
        "export and import of databases",
        "",
        "Disclaimer",
        "This program is provided as is, without warranty",
        "of any kind. You use it at your own risk.",
        "The authors are not liable for any damage or loss",
        "of data arising from its use.",
    };
}

QString FoldersText(const ProgramFolders& folders) {
    // Passing the size converts the whole byte string rather than stopping at a terminator.
    const auto path = [](const std::string& p) { return QString::fromUtf8(p.data(), static_cast<int>(p.size())); };
    QStringList languages;
    for (const std::string& folder : folders.Lang) languages << path(folder);
    QStringList lines;
    // The first line names the way of living: Installed picks one caption key, any other mode the
    // other. Each following line is a caption followed by its path.
    lines << TextOf(folders.Mode == LivingMode::Installed ? "vCap9510" : "vCap9500");
    lines << TextOf("vCap9520") + " " + path(folders.Program);
    lines << TextOf("vCap9530") + " " + path(folders.SettingsFile);
    lines << TextOf("vCap9540") + " " + languages.join(QStringLiteral(", "));
    lines << TextOf("vCap9550") + " " + path(folders.Databases);
    lines << TextOf("vCap9560") + " " + path(folders.Tmp);
    lines << TextOf("vCap9570") + " " + path(folders.LockFile);
    return lines.join('\n');
}

ScrollingText::ScrollingText(QStringList lines, QWidget* parent)
    : QWidget(parent), m_lines(std::move(lines)), m_timer(new QTimer(this)) {
    setObjectName("ScrollingText");
    setMinimumSize(320, 150);
    setAutoFillBackground(true);
    QPalette pal = palette();
    // The panel is painted in the palette's Base colour, the background of text fields, rather
    // than the window colour.
    pal.setColor(QPalette::Window, pal.color(QPalette::Base));
    setPalette(pal);
    m_timer->setInterval(40);
    connect(m_timer, &QTimer::timeout, this, &ScrollingText::Tick);
}

void ScrollingText::Tick() {
    const int lineHeight = fontMetrics().lineSpacing();
    // With a height of 150, a line spacing of 16 and 20 lines, cycle is 470. Offset then wraps to
    // 0 just as the last line's bottom reaches the top edge. A zero cycle (no height, no lines)
    // keeps the offset at 0.
    const int cycle = height() + lineHeight * static_cast<int>(m_lines.size());
    m_offset = cycle > 0 ? (m_offset + 1) % cycle : 0;
    update();
}

void ScrollingText::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const int lineHeight = fontMetrics().lineSpacing();
    // At offset 0 the first line starts at the bottom edge, so the text enters from below.
    int y = height() - m_offset;
    for (const QString& line : m_lines) {
        // Lines wholly above or below the panel are skipped.
        if (y + lineHeight >= 0 && y <= height())
            painter.drawText(QRect(0, y, width(), lineHeight), Qt::AlignHCenter | Qt::AlignVCenter, line);
        y += lineHeight;
    }
}

void ScrollingText::showEvent(QShowEvent* event) {
    // Every showing starts the text again from the bottom.
    m_offset = 0;
    m_timer->start();
    QWidget::showEvent(event);
}

void ScrollingText::hideEvent(QHideEvent* event) {
    // Stopping the timer means no ticks or repaints happen while the box is hidden.
    m_timer->stop();
    QWidget::hideEvent(event);
}

TAboutMain::TAboutMain(QWidget* parent) : QDialog(parent) {
    setObjectName("TAboutMain");
    setWindowTitle("About");
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(14, 14, 14, 14);
    layout->setSpacing(10);

    auto* top = new QHBoxLayout;
    auto* picture = new QLabel(this);
    picture->setObjectName("ImageMarl");
    picture->setPixmap(ProgramIcon().pixmap(64, 64));
    top->addWidget(picture);
    auto* title = new QLabel(QString("<b style='font-size:16pt'>%1</b><br>%2<br>Version %3")
                                 .arg(QString::fromUtf8(kProgramName))
                                 .arg(QString::fromUtf8(kMainCaption))
                                 .arg(kVersionNumber),
                             this);
    title->setObjectName("LabelVersion");
    top->addWidget(title, 1);
    layout->addLayout(top);

    // Stays empty until ShowFolders is called.
    LabelFolders = new QLabel(this);
    LabelFolders->setObjectName("LabelFolders");
    // Paths are shown as they are (a name may hold "<") and can be selected and copied.
    LabelFolders->setTextFormat(Qt::PlainText);
    LabelFolders->setTextInteractionFlags(Qt::TextSelectableByMouse);
    layout->addWidget(LabelFolders);

    ScrollText = new ScrollingText(AboutLines(), this);
    layout->addWidget(ScrollText, 1);

    auto* buttons = new QHBoxLayout;
    BitBtnOk = new QPushButton("&Ok", this);
    BitBtnOk->setObjectName("BitBtnOk");
    // As the default button it is pressed by Enter.
    BitBtnOk->setDefault(true);
    buttons->addStretch(1);
    buttons->addWidget(BitBtnOk);
    layout->addLayout(buttons);
    connect(BitBtnOk, &QPushButton::clicked, this, &QDialog::accept);
}

void TAboutMain::ShowFolders(const ProgramFolders& folders) {
    LabelFolders->setText(FoldersText(folders));
}

}  // namespace marl
