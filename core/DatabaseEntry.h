#pragma once
// One row of the database catalogue: 24 texts in a fixed order plus the check mark.
// Display texts (in the current language and number format) sit beside the raw,
// language-independent values that the catalogue file stores.

#include <array>
#include <string>

namespace marl {

struct DatabaseEntry {
    static constexpr int kFieldCount = 24;

    std::string Number;          // 0  1-based position at load time
    std::string Status;          // 1  status text in the current language
    std::string NameDatabase;    // 2  title
    std::string IncludeText;     // 3  Include with "[///]" shown as ";"
    std::string ExcludeText;     // 4
    std::string ItemsText;       // 5  FormatCount(TotalItems)
    std::string SizeText;        // 6  FormatSize(SizeDatabase), or the raw text below 1
    std::string TimeIndex;       // 7  FormatElapsed text, "0s" or "-"
    std::string LastUpdateText;  // 8  FormatDateTime(LastUpdate), empty when not above 0
    std::string ScheduledText;   // 9  UiText "Yes"/"No"
    std::string Every;           // 10 step count
    std::string TimeEvery;       // 11 step unit "0".."3"
    std::string StartDate;       // 12 LocalUnixSeconds, date part counts
    std::string StartTime;       // 13 LocalUnixSeconds, time of day counts
    std::string RealName;        // 14 13 letters a..y, names the index files
    std::string SizeDatabase;    // 15 bytes of the index files
    std::string Include;         // 16 folders, each followed by "[///]"
    std::string Exclude;         // 17
    std::string LastUpdate;      // 18 LocalUnixSeconds
    std::string ID;              // 19 "<disk>" group per included folder
    std::string TotalItems;      // 20 entries written by the last run
    std::string SheduledRun;     // 21 "True"/"False"/empty, in memory only
    std::string TypeStatus;      // 22 status code "01".."10", in memory only
    std::string TypeSheduled;    // 23 "1"/"0"
    bool Active = false;         // check box: a manual index run takes this row

    // Field k (0..23) by position, as the list columns address them.
    std::string& Field(int k) { return *Fields()[static_cast<size_t>(k)]; }
    const std::string& Field(int k) const { return *const_cast<DatabaseEntry*>(this)->Fields()[static_cast<size_t>(k)]; }

private:
    std::array<std::string*, kFieldCount> Fields() {
        return {&Number,        &Status,     &NameDatabase, &IncludeText, &ExcludeText, &ItemsText,
                &SizeText,      &TimeIndex,  &LastUpdateText, &ScheduledText, &Every,   &TimeEvery,
                &StartDate,     &StartTime,  &RealName,     &SizeDatabase, &Include,    &Exclude,
                &LastUpdate,    &ID,         &TotalItems,   &SheduledRun, &TypeStatus,  &TypeSheduled};
    }
};

// One row of the search tab's database list: seven texts and a check mark.
struct SearchDbRow {
    std::string Field0;        // 0  unused
    std::string Status;        // 1  status text (search run)
    std::string Name;          // 2  NameDatabase
    std::string Item;          // 3  ItemsText
    std::string NameRealHide;  // 4  RealName
    std::string ItemRealHide;  // 5  TotalItems
    std::string TypeStatus;    // 6  status code (search run)
    bool Checked = false;
};

}  // namespace marl
