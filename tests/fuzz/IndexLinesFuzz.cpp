// The readers of index lines over any bytes. The input holds sections (see FuzzSupport.h):
//   == prt      the folder file <RealName>.prt
//   == dbt      the entry file <RealName>.dbt, header line included
//   == query    the query; a label "query classic", "query fuzzy" or "query sensitive" sets the mode
//   == filter   optional "minSize maxSize beginDate endDate": turns the size and date filters on
// Each line is split by the core readers and by the search run's reader (which must agree), and
// written back through the line writers; then a whole search runs over the two files and every
// cell of every hit is formatted and sorted.

#include <algorithm>
#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

#include "FuzzSupport.h"
#include "core/Error.h"
#include "core/Format.h"
#include "core/IndexFiles.h"
#include "core/Text.h"
#include "search/EntryFile.h"
#include "search/ResultRecord.h"
#include "search/SearchRun.h"
#include "settings/UiText.h"

namespace {

using namespace marl;
using namespace marl::fuzz;

std::string WithoutBreaks(std::string_view s) {
    std::string out;
    for (char c : s) {
        if (c != '\r' && c != '\n') out += c;
    }
    return out;
}

void CheckFolderLine(std::string_view line) {
    FolderLineView view;
    if (!SplitFolderLine(line, view)) return;
    std::string written;
    AppendFolderLine(written, view.FolderNumber, view.Path);
    MARL_FUZZ_CHECK(!written.empty() && written.back() == '\n', "folder line without its line feed");
    written.pop_back();
    FolderLineView again;
    MARL_FUZZ_CHECK(SplitFolderLine(written, again), "a written folder line does not split: " + Shown(written));
    MARL_FUZZ_CHECK(again.FolderNumber == view.FolderNumber && again.Path == WithoutBreaks(view.Path),
                    "folder line changed: " + Shown(line) + " -> " + Shown(written));
}

void CheckEntryLine(std::string_view line) {
    FileLineView core;
    EntryLine search;
    const bool coreSplit = SplitFileLine(line, core);
    const bool searchSplit = SplitEntryName(line, search);
    if (coreSplit && !core.Name.empty()) {
        // Both readers take the last three fields from the end, so they must find the same name.
        MARL_FUZZ_CHECK(searchSplit && search.Name == core.Name && search.Size == core.Size && search.Time == core.Time,
                        "the two line readers disagree on " + Shown(line));
        MARL_FUZZ_CHECK(search.Complete == !core.Type.empty(), "completeness differs on " + Shown(line));
    }
    if (!coreSplit || core.Type.size() != 1) return;
    const auto size = ParseInt64(core.Size);
    const auto time = ParseInt64(core.Time);
    if (!size || !time || core.Type[0] == '\r' || core.Type[0] == '\n') return;
    std::string written;
    AppendFileLine(written, core.FolderNumber, core.Name, core.Type[0], *size, *time);
    written.pop_back();
    FileLineView again;
    MARL_FUZZ_CHECK(SplitFileLine(written, again), "a written entry line does not split: " + Shown(written));
    MARL_FUZZ_CHECK(again.FolderNumber == core.FolderNumber && again.Name == WithoutBreaks(core.Name) &&
                        again.Type == core.Type && ParseInt64(again.Size) == size && ParseInt64(again.Time) == time,
                    "entry line changed: " + Shown(line) + " -> " + Shown(written));
}

SearchRequest RequestOf(const std::vector<Section>& sections) {
    SearchRequest request;
    request.Query = "*";
    for (const Section& s : sections) {
        if (!s.Label.starts_with("query")) continue;
        request.Query = std::string(s.Content);
        if (s.Label == "query classic") request.Mode = SearchMode::Classic;
        if (s.Label == "query fuzzy") request.Mode = SearchMode::Fuzzy;
        if (s.Label == "query sensitive") request.Mode = SearchMode::Sensitive;
        break;
    }
    std::istringstream filter{std::string(SectionContent(sections, "filter"))};
    std::int64_t minSize = 0, maxSize = 0, begin = 0, end = 0;
    if (filter >> minSize >> maxSize >> begin >> end) {
        request.SizeFilter = request.DateFilter = true;
        request.MinSize = minSize;
        request.MaxSize = maxSize;
        request.BeginDate = begin;
        request.EndDate = end;
    }
    return request;
}

void RunSearch(const std::vector<Section>& sections) {
    const std::string folder = ScratchFolder() + "db/";
    FreshFolder(folder);
    PutFile(folder + "fuzzzzzzzzzzz.prt", SectionContent(sections, "prt"));
    PutFile(folder + "fuzzzzzzzzzzz.dbt", SectionContent(sections, "dbt"));
    const std::vector<SearchTarget> targets = {{"Fuzz", "fuzzzzzzzzzzz", true}};
    ResultList results;
    SearchHooks hooks;
    hooks.LinesPerClockRead = 3;
    hooks.PumpIntervalMs = 0;
    try {
        SearchRun(folder, targets, RequestOf(sections), results, hooks);
    } catch (const Error&) {
        // A malformed line: the hits before it stay and must still show.
    }
    for (const ResultRecord& row : results.Rows) {
        MARL_FUZZ_CHECK(row.Folder && row.Database && !row.Name.empty(), "a hit without its parts");
        for (int k = 0; k < ResultField::Count; ++k) (void)ResultText(row, k);
    }
    for (int column = 1; column <= 6; ++column) results.Sort(column, column % 2 == 0);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    marl::ResetLang();
    marl::SetCurrentLocale(marl::LocaleFormats{});
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::vector<Section> sections = SplitSections(AsView(data, size));
    const std::vector<std::string> prtLines = SplitLines(SectionContent(sections, "prt"));
    for (const std::string& line : prtLines) CheckFolderLine(StripCarriageReturn(line));
    const std::vector<std::string> tree = BuildTreeLines(prtLines);
    MARL_FUZZ_CHECK(tree.size() == prtLines.size(), "the outline has another number of lines");
    for (const std::string& line : SplitLines(SectionContent(sections, "dbt")))
        CheckEntryLine(StripCarriageReturn(line));
    RunSearch(sections);
    return 0;
}
