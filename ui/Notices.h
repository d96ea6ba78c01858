#pragma once
// The small fixed notice dialogs: a caption, one text panel and an "Ok" button that only
// closes the dialog.

#include <QDialog>
#include <functional>
#include <string>

class QLabel;
class QPushButton;

namespace marl {

class NoticeDialog : public QDialog {
    Q_OBJECT
public:
    NoticeDialog(const QString& className, const QString& caption, const QString& text, QWidget* parent = nullptr);

    // The UiText keys of the caption and the text; a notice without them keeps its fixed texts.
    void SetTextKeys(const char* captionKey, const char* textKey);
    // Re-reads the caption, the text and the "Ok" button of a notice that has text keys.
    void ApplyLanguage();

    QLabel* PanelStop;
    QPushButton* BitBtnOk;

private:
    const char* m_captionKey = nullptr;
    const char* m_textKey = nullptr;
};

// "Please, Stop Index" and "Please, Stop Search".
NoticeDialog* MakeStopIndexNotice(QWidget* parent);
NoticeDialog* MakeStopSearchNotice(QWidget* parent);
// The success notice; created with the other windows, never shown.
NoticeDialog* MakeSuccessfulNotice(QWidget* parent);

// The databases folder reset notice: names the folder in use each time it is shown.
class TDBPathErrorMain : public NoticeDialog {
    Q_OBJECT
public:
    TDBPathErrorMain(std::function<std::string()> databasesFolder, QWidget* parent = nullptr);

protected:
    void showEvent(QShowEvent* event) override;

private:
    std::function<std::string()> m_databasesFolder;
};

}  // namespace marl
