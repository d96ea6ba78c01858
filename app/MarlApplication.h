#pragma once
// The program's application object: an error that escapes an event handler is shown in the
// error dialog, and the program goes on.

#include <QApplication>

#include "core/Format.h"

namespace marl {

class MarlApplication : public QApplication {
public:
    MarlApplication(int& argc, char** argv);
    bool notify(QObject* receiver, QEvent* event) override;
};

// The system locale as the number and date-time texts use it.
LocaleFormats SystemLocaleFormats();

}  // namespace marl
