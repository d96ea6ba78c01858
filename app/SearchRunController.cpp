#include "app/SearchRunController.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDateTimeEdit>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "ui/AppState.h"
#include "app/HelpBar.h"
#include "app/IndexTab.h"
#include "ui/ListView.h"
#include "ui/Modal.h"
#include "ui/Notices.h"
#include "app/PanelText.h"
#include "app/ResidentCopies.h"
#include "app/ResidentRuns.h"
#include "app/SearchDbListModel.h"
#include "app/SearchTab.h"
#include "app/TMarlMain.h"
#include "ui/Widgets.h"
#include "core/Error.h"
#include "core/Format.h"
#include "core/RunState.h"
#include "core/Text.h"
#include "dbadmin/DatabaseListModel.h"
#include "indexer/IndexProgress.h"
#include "settings/UiText.h"
#include "views/ResultListModel.h"

namespace marl {

namespace {

QString Text(const std::string& text) {
    return QString::fromStdString(text);
}

// A date picker's day at 00:00 in LocalUnixSeconds.
std::int64_t DayStart(const QDateTimeEdit& picker) {
    const QDate day = picker.date();
    return ToLocalUnixSeconds(LocalDateTime{day.year(), day.month(), day.day(), 0, 0, 0});
}

// A size edit in bytes with its unit list; an empty edit is first set to "0" on screen.
std::int64_t SizeLimit(QLineEdit& edit, const QComboBox& unit) {
    if (edit.text().isEmpty()) edit.setText(QStringLiteral("0"));
    return SizeLimitBytes(edit.text().toStdString(), unit.currentIndex());
}

// Counts the runs on the call stack, also when one ends by an error.
class StackCount {
public:
    explicit StackCount(int& count) : m_count(count) { ++m_count; }
    ~StackCount() { --m_count; }
    StackCount(const StackCount&) = delete;
    StackCount& operator=(const StackCount&) = delete;

private:
    int& m_count;
};

// A search list row shows the status of `code`; "" empties it.
void ShowStatus(SearchDbRow& row, std::string_view code) {
    if (code.empty()) {
        row.Status.clear();
        return;
    }
    row.TypeStatus = std::string(code);
    const std::string* text = StatusText(code);
    row.Status = text ? *text : std::string();
}

}  // namespace

SearchRunController::SearchRunController(TMarlMain& main)
    : QObject(&main), m_main(main), m_resident(new ResidentRuns(this)) {}

void SearchRunController::BitBtnSearchClick() {
    if (IndexMarkerExists(m_main.State().Folders.Databases)) {
        AppWindows* windows = m_main.Windows();
        if (windows && windows->StopIndex) OpenModal(*windows->StopIndex);
        return;
    }
    SearchTab& tab = *m_main.Search;
    const std::string query = Trim(tab.ComboTypeYourSearch->currentText().toStdString());
    const std::vector<SearchDbRow>& dbRows = tab.SearchDbModel->Rows();
    const bool anyChecked = std::any_of(dbRows.begin(), dbRows.end(), [](const SearchDbRow& r) { return r.Checked; });
    // Enter or the button after typing searches once more, now, instead of stopping the search
    // the typing started.
    if (m_resident->Active() && m_residentTyped) {
        m_resident->Drop();
        AppRunState().SearchingActive = false;
    }
    // A press that could search nothing says why, instead of doing nothing.
    if (!AppRunState().SearchingActive && m_runsOnStack == 0) {
        if (const char* why = NothingToSearch(m_main.Index->IndexModel->Rows().size(), dbRows.size(), anyChecked)) {
            Reset();
            ShowNothingSearched(why);
            return;
        }
    }
    // This is also how a press during a run stops it. A run that was stopped but has not yet
    // returned is still on the stack below: a press then must not start a second run inside
    // it, whose results the first one would overwrite when it returns.
    if (query.empty() || !anyChecked || AppRunState().SearchingActive || m_runsOnStack > 0) {
        m_resident->Stop();  // a resident search still shows the hits it found so far
        Reset();
        return;
    }
    StartSearch(query, false);
}

void SearchRunController::StopForTyping() {
    if (m_main.Search->CheckText->isChecked()) return;
    if (m_resident->Active()) {
        m_resident->Drop();
        Reset();
    }
    if (m_runsOnStack > 0) AppRunState().SearchingActive = false;  // the file search stops at its next line
}

bool SearchRunController::SearchAsTyped() {
    SearchTab& tab = *m_main.Search;
    if (tab.CheckText->isChecked()) return true;  // the content filter waits for Enter or the button
    if (m_runsOnStack > 0) {
        AppRunState().SearchingActive = false;  // the file search below stops at its next line
        return false;
    }
    if (m_resident->Active()) {
        m_resident->Drop();
        Reset();
    }
    if (IndexMarkerExists(m_main.State().Folders.Databases)) return true;  // no notice while typing
    const std::string query = Trim(tab.ComboTypeYourSearch->currentText().toStdString());
    const std::vector<SearchDbRow>& dbRows = tab.SearchDbModel->Rows();
    const bool anyChecked = std::any_of(dbRows.begin(), dbRows.end(), [](const SearchDbRow& r) { return r.Checked; });
    if (query.empty() || !anyChecked || AppRunState().SearchingActive) return true;
    StartSearch(query, true);
    return true;
}

void SearchRunController::StartSearch(const std::string& query, bool typed) {
    SearchTab& tab = *m_main.Search;
    const std::vector<SearchDbRow>& dbRows = tab.SearchDbModel->Rows();
    emit Started();
    AppRunState().SearchingActive = true;
    tab.BitBtnSearch->setText(Text(UiText("vCap0105")));
    m_main.StatusHelp->ProgressBarSearch->SetActive(true);
    SearchRequest request;
    try {
        request = ReadRequest();
    } catch (...) {
        Reset();
        throw;
    }
    request.Query = query;

    tab.ResultModel->SetIconSet(m_main.State().Options.ShowIcons);
    tab.ResultModel->Clear();
    tab.PanelFoundFiles->SetCaption(Text(UiText("vCap0600")));
    tab.PanelSelectedFiles->SetCaption(Text(UiText("vCap0610")));
    tab.PanelSizeFiles->SetCaption(Text(UiText("vCap0620")));
    tab.PanelTimeFiles->SetCaption(Text(UiText("vCap0630")));

    std::vector<SearchTarget> targets;
    targets.reserve(dbRows.size());
    for (const SearchDbRow& row : dbRows)
        targets.push_back({row.Name, row.NameRealHide, row.Checked && !(LeaveOut && LeaveOut(row.NameRealHide))});
    if (StartResident(request, targets, typed)) return;

    // The hits gather outside the result list, which shows them all at once at the end.
    const std::int64_t start = MonotonicMs();
    ResultList found;
    StackCount onStack(m_runsOnStack);
    SearchOutcome outcome;
    try {
        outcome = SearchRun(m_main.State().Folders.Databases, targets, request, found, MakeHooks());
    } catch (...) {
        Finish(found, MonotonicMs() - start);
        Reset();
        throw;
    }
    Finish(found, MonotonicMs() - start);
    Reset();
    // A database that could not be read is marked in the list and its hits are left out; what
    // went wrong is told once, after the others were searched.
    if (!outcome.Failures.empty()) throw Error(FailureText(outcome.Failures));
}

SearchRequest SearchRunController::ReadRequest() {
    SearchTab& tab = *m_main.Search;
    SearchRequest request;
    request.Mode = static_cast<SearchMode>(std::clamp(tab.ComboBoxTypeSearch->currentIndex(), 0, 3));
    request.DateFilter = tab.CheckDate->isChecked();
    if (request.DateFilter) {
        request.BeginDate = DayStart(*tab.DateTimePicker01);
        request.EndDate = DayStart(*tab.DateTimePicker02);
    }
    request.SizeFilter = tab.CheckSize->isChecked();
    if (request.SizeFilter) {
        request.MinSize = SizeLimit(*tab.EditSize01, *tab.ComboSize01);
        request.MaxSize = SizeLimit(*tab.EditSize02, *tab.ComboSize02);
    }
    request.ContentFilter = tab.CheckText->isChecked();
    if (request.ContentFilter) {
        request.ContentText = tab.ComboTypeYourContent->currentText().toStdString();
        request.CaseSensitive = tab.CheckCase->isChecked();
        request.WholeWords = tab.CheckWhole->isChecked();
    }
    return request;
}

SearchHooks SearchRunController::MakeHooks() {
    SearchHooks hooks;
    hooks.Pump = [] { QCoreApplication::processEvents(); };
    // The search list cannot be rebuilt or sorted during a run; the bounds checks are a guard.
    hooks.Status = [this](std::size_t i, std::string_view code) {
        SearchDbListModel& model = *m_main.Search->SearchDbModel;
        if (i >= model.Rows().size()) return;
        ShowStatus(model.Rows()[i], code);
        model.RowsChanged();
    };
    hooks.IsChecked = [this](std::size_t i) {
        const std::vector<SearchDbRow>& rows = m_main.Search->SearchDbModel->Rows();
        return i < rows.size() && rows[i].Checked && !(LeaveOut && LeaveOut(rows[i].NameRealHide));
    };
    hooks.ContentPath = ContentPath;
    hooks.Progress = [this](const std::string& fullPath) {
        StatusPanel& panel = *m_main.Search->PanelProgressFiles;
        panel.SetCaption(QString(), FitPathInPanel(panel, std::string(), fullPath));
    };
    return hooks;
}

void SearchRunController::Finish(ResultList& found, std::int64_t elapsedMs) {
    SearchTab& tab = *m_main.Search;
    const auto count = static_cast<std::int64_t>(found.Rows.size());
    tab.ResultModel->Clear();
    tab.ResultModel->MutableRows() = std::move(found.Rows);
    tab.ResultModel->Flush();
    // The rows stand in extension order; the header keeps the user's sort column and glyph, so
    // that a first click on "Extension" (when it is not that column) sorts ascending.
    tab.PanelTimeFiles->SetCaption(Text(UiText("vCap0630")), Text(FormatElapsed(std::max<std::int64_t>(elapsedMs, 0))));
    tab.PanelFoundFiles->SetCaption(Text(UiText("vCap0600")), Text(FormatCount(count)));
}

const char* SearchRunController::NothingToSearch(std::size_t databases, std::size_t indexed, bool anyTicked) {
    if (databases == 0) return "vCap9602";
    if (indexed == 0) return "vCap9603";
    if (!anyTicked) return "vCap9604";
    return nullptr;
}

void SearchRunController::ShowNothingSearched(const char* textKey) {
    if (!m_nothingSearched) {
        m_nothingSearched = new NoticeDialog("TNothingSearchedMain", QString(), QString(), &m_main);
        m_nothingSearched->PanelStop->setWordWrap(true);
        m_nothingSearched->PanelStop->setMinimumWidth(420);
    }
    // Read at each showing, so the notice speaks the language and has the font in use.
    m_nothingSearched->setFont(m_main.font());
    m_nothingSearched->setWindowTitle(Text(UiText("vCap9601")));
    m_nothingSearched->PanelStop->setText(Text(UiText(textKey)));
    m_nothingSearched->BitBtnOk->setText(Text(UiText("vCap4140")));
    OpenModal(*m_nothingSearched);
}

void SearchRunController::Reset() {
    AppRunState().SearchingActive = false;
    SearchTab& tab = *m_main.Search;
    tab.BitBtnSearch->setText(Text(UiText("vCap0100")));
    m_main.StatusHelp->ProgressBarSearch->SetActive(false);
    tab.PanelProgressFiles->SetCaption(Text(UiText("vCap0640")));
}

void SearchRunController::StopForClose() {
    if (!AppRunState().SearchingActive) return;
    // The "Stop Search" press, unless all it could do is show the stop-index notice (a marker of
    // another program): nothing may hold up the closing window. The flag is lowered either way.
    if (!IndexMarkerExists(m_main.State().Folders.Databases)) BitBtnSearchClick();
    if (AppRunState().SearchingActive) Reset();
}

bool SearchRunController::StartResident(const SearchRequest& request, const std::vector<SearchTarget>& targets,
                                        bool typed) {
    if (request.ContentFilter || !Copies) return false;
    std::vector<ResidentTarget> copies;
    std::vector<std::string> searched;  // RealNames, in list order
    for (const SearchTarget& target : targets) {
        if (!target.Checked || target.RealName == AppRunState().CurrentRealName) continue;
        std::shared_ptr<const ResidentDatabase> copy = Copies->Current(target.RealName);
        if (!copy) return false;  // read from the files while its copy is missing or stale
        copies.push_back({target.Title, std::move(copy)});
        searched.push_back(target.RealName);
    }
    for (const SearchTarget& target : targets) SetStatus(target.RealName, target.Checked ? StatusCode::Queued : "");
    for (const std::string& realName : searched) SetStatus(realName, StatusCode::Searching);
    auto done = [this, searched](ResultList& hits, const ResidentOutcome& outcome, std::int64_t elapsedMs,
                                 const std::string& error) {
        for (std::size_t i = 0; i < searched.size(); ++i) {
            const bool reached = !outcome.Stopped || i < outcome.StoppedAt;
            SetStatus(searched[i], reached                   ? StatusCode::Finish
                                   : i == outcome.StoppedAt ? StatusCode::Stopped
                                                            : StatusCode::Queued);
        }
        Finish(hits, elapsedMs);
        Reset();
        if (!error.empty()) throw Error(error);
    };
    std::size_t entries = 0;
    for (const ResidentTarget& copy : copies) entries += copy.Db->EntryCount();
    if (entries <= kInlineEntries) {
        // Up to some ten thousand entries take about a millisecond: no thread is worth starting.
        const std::int64_t start = MonotonicMs();
        ResultList hits;
        ResidentOutcome outcome;
        try {
            outcome = SearchResident(copies, request, hits);
        } catch (...) {
            Reset();
            throw;
        }
        done(hits, outcome, MonotonicMs() - start, std::string());
        return true;
    }
    m_residentTyped = typed;
    m_resident->Start(std::move(copies), request,
                      [this, done](ResultList& hits, const ResidentOutcome& outcome, std::int64_t elapsedMs,
                                   const std::string& error) {
                          RunHandler(&m_main, [&] { done(hits, outcome, elapsedMs, error); });
                      });
    return true;
}

void SearchRunController::SetStatus(const std::string& realName, std::string_view code) {
    SearchDbListModel& model = *m_main.Search->SearchDbModel;
    for (SearchDbRow& row : model.Rows())
        if (row.NameRealHide == realName) ShowStatus(row, code);
    model.RowsChanged();
}

}  // namespace marl
