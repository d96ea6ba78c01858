#pragma once
// The version dialog: the result of the version check (latest or old) and a link to the
// product's web site. Created once and reused for every check.

#include <QDialog>
#include <QUrl>
#include <functional>

class QLabel;
class QPushButton;

namespace marl {

class TVersionMarlMain : public QDialog {
    Q_OBJECT

public:
    explicit TVersionMarlMain(QWidget* parent = nullptr);

    // Chooses the message from the remote version text: "latest" (vCap6070) when it is the
    // program's release number, "old" (vCap6080) for any other number, older ones included.
    void FormActivate();
    // Opens the web site in the desktop's browser.
    void LabelWebMarlClick();
    // Re-reads the dialog's translatable text (the "latest" message) after a language change.
    void ApplyLanguage();

    // Opens an address in the desktop's browser; tests replace it to see what would open.
    std::function<bool(const QUrl&)> OpenUrl;

    QLabel* PanelNewVersion = nullptr;
    QLabel* LabelWebMarl = nullptr;
    // Closes the dialog; the default button, so Enter closes it as Escape does.
    QPushButton* BitBtnOk = nullptr;

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
};

}  // namespace marl
