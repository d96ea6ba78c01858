#include "app/MarlApplication.h"

#include <QLocale>
#include <QRegularExpression>
#include <exception>

#include "ui/AppState.h"
#include "ui/Modal.h"
#include "core/Format.h"
#include "views/IconSets.h"

namespace marl {

MarlApplication::MarlApplication(int& argc, char** argv) : QApplication(argc, argv) {
    setApplicationName(QString::fromUtf8(kProgramName));
    setQuitOnLastWindowClosed(true);
    // Every window and dialog without a picture of its own shows the program's.
    setWindowIcon(AppIcon());
}

bool MarlApplication::notify(QObject* receiver, QEvent* event) {
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::exception& e) {
        ShowError(activeWindow(), QString::fromUtf8(e.what()));
    }
    return false;
}

namespace {

// Keeps the pattern letters the formatter knows; drops time-zone fields and day or month
// names, which the number formats do not carry.
std::string PlainPattern(QString pattern) {
    pattern.remove(QRegularExpression(QStringLiteral("\\s*t+")));
    pattern.replace(QRegularExpression(QStringLiteral("dddd|ddd")), QString());
    pattern.replace(QRegularExpression(QStringLiteral("MMMM|MMM")), QStringLiteral("MM"));
    return pattern.trimmed().toStdString();
}

}  // namespace

LocaleFormats SystemLocaleFormats() {
    LocaleFormats formats;
    const QLocale locale = QLocale::system();
    formats.UtcOffsetSeconds = SystemUtcOffsetSeconds();
    // The plain C locale carries no real conventions: keep the English defaults.
    if (locale.language() == QLocale::C) return formats;
    formats.DecimalSeparator = locale.decimalPoint().toStdString();
    formats.ThousandsSeparator = locale.groupSeparator().toStdString();
    const std::string date = PlainPattern(locale.dateFormat(QLocale::ShortFormat));
    const std::string time = PlainPattern(locale.timeFormat(QLocale::LongFormat));
    if (!date.empty()) formats.ShortDate = date;
    if (!time.empty()) formats.LongTime = time;
    return formats;
}

}  // namespace marl
