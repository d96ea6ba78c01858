#pragma once
// The search run as the main window drives it: the "Search" / "Stop Search" button (also
// pressed by Enter in the query and content boxes). The run stays on the interface thread and
// processes events every 100 ms; a second press re-enters BitBtnSearchClick from inside that
// processing and only lowers the run flag.

#include <QObject>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "search/ResultRecord.h"
#include "search/SearchRun.h"

namespace marl {

class NoticeDialog;
class ResidentCopies;
class ResidentRuns;
class TMarlMain;

class SearchRunController : public QObject {
    Q_OBJECT
public:
    explicit SearchRunController(TMarlMain& main);

    // Starts a search over the checked databases of the search list, or stops the active one.
    void BitBtnSearchClick();
    // Ends an active search for the closing window.
    void StopForClose();
    // Searches for the query as typed so far (search as you type): drops a search running
    // from earlier typing or a press, and starts one unless the content filter is on (it reads
    // files and waits for Enter or the button). False when a stopped search still unwinds on
    // the call stack, so that the caller tries again a little later.
    bool SearchAsTyped();
    // The query box changed while searching as you type: the running search stops now (its hits
    // are dropped) unless the content filter is on.
    void StopForTyping();

    // The checked databases are searched in these copies when all of them have a current one
    // and the content filter is off; otherwise the files are read.
    ResidentCopies* Copies = nullptr;
    // Resident copies of at most this many entries in all are searched on the window's thread.
    static constexpr std::size_t kInlineEntries = 65536;

    // Databases a run leaves out although checked (those not connected, while the search list
    // is limited to connected ones); none when empty.
    std::function<bool(const std::string& realName)> LeaveOut;
    // Where the content test reads a hit (see SearchHooks::ContentPath).
    std::function<std::string(const std::string& realName, const std::string& fullPath)> ContentPath;

signals:
    // A search has started (by the button, Enter or typing).
    void Started();

private:
    // Starts a search for `query` (trimmed, not empty) over the checked databases.
    void StartSearch(const std::string& query, bool typed);
    // Starts the search over resident copies on its own thread; false when some checked
    // database has no current copy or the content filter is on.
    bool StartResident(const SearchRequest& request, const std::vector<SearchTarget>& targets, bool typed);
    // Status code of the search list row of `realName` ("" empties the status).
    void SetStatus(const std::string& realName, std::string_view code);
    // The filters as the search panel's widgets hold them; an empty size edit shows "0".
    SearchRequest ReadRequest();
    SearchHooks MakeHooks();
    // Shows what a run found, sorted by extension, with its totals.
    void Finish(ResultList& found, std::int64_t elapsedMs);
    // The button, the lamp and the progress panel at rest; the run flag lowered.
    void Reset();
    // Why a press would search nothing, as the text key of the notice that tells it: no
    // database at all, none indexed (the search list lists indexed ones only), none ticked.
    // nullptr when there is something to search.
    static const char* NothingToSearch(std::size_t databases, std::size_t indexed, bool anyTicked);
    void ShowNothingSearched(const char* textKey);

    TMarlMain& m_main;
    ResidentRuns* m_resident;
    bool m_residentTyped = false;  // the current resident search was started by typing
    int m_runsOnStack = 0;  // runs started and not yet returned (a stopped one may still unwind)
    // Made at the first need, owned by the window.
    NoticeDialog* m_nothingSearched = nullptr;
};

}  // namespace marl
