#pragma once
// The open-limit notice: shown instead of opening anything when more rows are selected than
// one menu action may open. Its texts are fixed (not translated).

#include "ui/Notices.h"

namespace marl {

class TOpen10Main : public NoticeDialog {
    Q_OBJECT
public:
    explicit TOpen10Main(QWidget* parent = nullptr);

    // Rewrites the texts; they are the fixed English ones in every language.
    void ApplyLanguage();

    void BitBtnOkClick();
};

}  // namespace marl
