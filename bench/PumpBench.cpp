// How long the window goes without processing events during its two long runs: an index run
// over a folder tree and searches over a generated database, started by clicking the real
// buttons of the real main window on the offscreen platform. A recorder re-posts an event to
// itself on every delivery, so it sees every event pump the runs make; the figures are the gaps
// between two deliveries, from the click to its return.
//
//   marl_bench_pumps --tree DIR --search-db DIR REALNAME

#include <unistd.h>

#include <QApplication>
#include <QComboBox>
#include <QPushButton>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/IndexTab.h"
#include "app/MarlApp.h"
#include "app/SearchDbListModel.h"
#include "app/SearchTab.h"
#include "core/Catalogue.h"
#include "core/Format.h"
#include "core/RunState.h"
#include "dbadmin/DatabaseListModel.h"
#include "views/ResultListModel.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// Notes the time of every event pump: each delivery posts the next event, and a pump delivers
// only the events posted before it began.
class PumpRecorder : public QObject {
public:
    void Start() {
        Times.clear();
        Times.push_back(Clock::now());
        m_armed = true;
        QCoreApplication::postEvent(this, new QEvent(QEvent::User));
    }
    void Stop() {
        Times.push_back(Clock::now());
        m_armed = false;
        QCoreApplication::removePostedEvents(this);
    }
    std::vector<Clock::time_point> Times;

protected:
    bool event(QEvent* e) override {
        if (e->type() != QEvent::User) return QObject::event(e);
        if (m_armed) {
            Times.push_back(Clock::now());
            QCoreApplication::postEvent(this, new QEvent(QEvent::User));
        }
        return true;
    }

private:
    bool m_armed = false;
};

double Ms(Clock::duration d) {
    return std::chrono::duration<double, std::milli>(d).count();
}

// One line of figures for a run recorded from its click to its return.
void Report(const std::string& what, const PumpRecorder& recorder, const std::string& extra) {
    const auto& t = recorder.Times;
    std::vector<double> gaps;
    for (size_t i = 1; i < t.size(); ++i) gaps.push_back(Ms(t[i] - t[i - 1]));
    const double total = Ms(t.back() - t.front());
    const double last = gaps.empty() ? 0 : gaps.back();
    // The longest gap of the whole run, and the one from its last pump to its return (showing
    // the results, writing the catalogue) on its own.
    const double longest = gaps.empty() ? 0 : *std::max_element(gaps.begin(), gaps.end());
    std::vector<double> sorted(gaps.begin(), gaps.end());
    std::sort(sorted.begin(), sorted.end());
    const double p99 = sorted.empty() ? 0 : sorted[std::min(sorted.size() - 1, sorted.size() * 99 / 100)];
    std::printf("%-44s run %8.1f ms  pumps %7zu  longest gap %6.1f ms  p99 %5.1f ms  last pump to end %6.1f ms%s\n",
                what.c_str(), total, t.size() - 2, longest, p99, last, extra.c_str());
    std::fflush(stdout);
}

marl::DatabaseEntry Row(const std::string& name, const std::string& realName, const std::string& include, bool checked,
                        const std::string& items) {
    marl::DatabaseEntry row;
    row.Active = checked;
    row.NameDatabase = name;
    row.RealName = realName;
    row.Include = include + "[///]";
    row.TotalItems = items;
    row.SizeDatabase = "0";
    row.TimeIndex = "-";
    row.LastUpdate = "0";
    row.TypeSheduled = "0";
    row.Every = "1";
    row.TimeEvery = "0";
    row.StartDate = "0";
    row.StartTime = "0";
    return row;
}

int Usage() {
    std::fprintf(stderr, "usage: marl_bench_pumps --tree DIR --search-db DIR REALNAME\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    std::string tree, searchDir, searchReal;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--tree") == 0 && i + 1 < argc) {
            tree = argv[++i];
        } else if (std::strcmp(argv[i], "--search-db") == 0 && i + 2 < argc) {
            searchDir = argv[++i];
            searchReal = argv[++i];
        } else {
            return Usage();
        }
    }
    if (tree.empty() || searchDir.empty()) return Usage();
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);

    char folder[] = "/tmp/marl-bench-pumps-XXXXXX";
    if (::mkdtemp(folder) == nullptr) return 1;
    const std::string program = std::string(folder) + "/";
    const std::string databases = program + "databases/";
    fs::create_directories(databases);
    // The search database is read in place through links.
    for (const char* ext : {".prt", ".dbt"})
        fs::create_symlink(fs::path(searchDir) / (searchReal + ext), databases + searchReal + ext);
    std::vector<marl::DatabaseEntry> rows{Row("Tree", "pumpbenchtree", tree, true, "0"),
                                          Row("Search", searchReal, "/nonexistent", false, "1000000")};
    std::vector<marl::SearchDbRow> searchRows;
    marl::WriteDataBases(databases, rows, searchRows);

    int status = 0;
    {
        auto window = std::make_unique<marl::MarlApp>(program);
        marl::TMarlMain& main = window->Main();
        main.resize(1280, 800);
        main.show();
        QApplication::processEvents();
        PumpRecorder recorder;

        main.PageControl1->setCurrentIndex(1);
        recorder.Start();
        main.Index->BitBtnIndexDB->click();
        recorder.Stop();
        const std::string items = main.Index->IndexModel->Rows()[0].TotalItems;
        Report("index " + items + " entries", recorder, "");

        main.PageControl1->setCurrentIndex(0);
        marl::SearchTab& tab = *main.Search;
        for (marl::SearchDbRow& row : tab.SearchDbModel->Rows()) row.Checked = row.NameRealHide == searchReal;
        struct Query {
            const char* Text;
            int Mode;
            const char* Name;
        } queries[] = {{"*.jpg", 1, "Classic"}, {"zzqqxx", 0, "Full"}, {"report final", 0, "Full"}, {"*", 0, "Full"}};
        for (const Query& q : queries) {
            tab.ComboBoxTypeSearch->setCurrentIndex(q.Mode);
            tab.ComboTypeYourSearch->setEditText(q.Text);
            recorder.Start();
            tab.BitBtnSearch->click();
            recorder.Stop();
            char extra[64];
            std::snprintf(extra, sizeof extra, "  hits %d", tab.ResultModel->rowCount());
            Report(std::string("search \"") + q.Text + "\" (" + q.Name + ")", recorder, extra);
            if (tab.ResultModel->rowCount() == 0 && std::strcmp(q.Text, "zzqqxx") != 0) status = 1;
        }
        main.close();
    }
    fs::remove_all(folder);
    return status;
}
