// Search as you type in the real window (offscreen) over a generated database: once the window
// has its resident copy, queries are typed key by key with real key events at a typing pace, and
// the benchmark reports the time from the last key press to the first painting of the result
// list with hits, and the longest time the window went without processing events meanwhile.
//
//   marl_bench_typing DB_DIR REALNAME ENTRIES [KEY_INTERVAL_MS]

#include <unistd.h>

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/MarlApp.h"
#include "app/ResidentCopies.h"
#include "app/SearchDbListModel.h"
#include "app/SearchRunController.h"
#include "app/SearchTab.h"
#include "app/TMarlMain.h"
#include "core/Catalogue.h"
#include "core/Text.h"
#include "ui/ListView.h"
#include "views/ResultListModel.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

double Ms(Clock::duration d) {
    return std::chrono::duration<double, std::milli>(d).count();
}

// Notes the longest time between two event pumps: each delivery posts the next event, and a
// pump delivers only the events posted before it began.
class PumpRecorder : public QObject {
public:
    void Start() {
        Longest = 0;
        m_last = Clock::now();
        m_armed = true;
        QCoreApplication::postEvent(this, new QEvent(QEvent::User));
    }
    void Stop() {
        m_armed = false;
        QCoreApplication::removePostedEvents(this);
    }
    double Longest = 0;

protected:
    bool event(QEvent* e) override {
        if (e->type() != QEvent::User) return QObject::event(e);
        if (m_armed) {
            const auto now = Clock::now();
            Longest = std::max(Longest, Ms(now - m_last));
            m_last = now;
            QCoreApplication::postEvent(this, new QEvent(QEvent::User));
        }
        return true;
    }

private:
    Clock::time_point m_last;
    bool m_armed = false;
};

// Notes when the result list is first painted with rows that came after `Arm` (the rows of an
// earlier search may still be shown when the last key is typed).
class PaintWatch : public QObject {
public:
    PaintWatch(QWidget* viewport, const marl::ResultListModel& model) : m_model(model) {
        viewport->installEventFilter(this);
    }
    void Arm() {
        m_armed = true;
        m_rowsCame = false;
        Painted = false;
    }
    void RowsCame() { m_rowsCame = m_armed; }
    bool Painted = false;
    Clock::time_point At;

protected:
    bool eventFilter(QObject* watched, QEvent* e) override {
        if (m_armed && m_rowsCame && e->type() == QEvent::Paint && m_model.rowCount() > 0) {
            m_armed = false;
            Painted = true;
            At = Clock::now();
        }
        return QObject::eventFilter(watched, e);
    }

private:
    const marl::ResultListModel& m_model;
    bool m_armed = false;
    bool m_rowsCame = false;
};

marl::DatabaseEntry Row(const std::string& realName, const std::string& items) {
    marl::DatabaseEntry row;
    row.Active = true;
    row.NameDatabase = "Bench";
    row.RealName = realName;
    row.Include = "/nonexistent[///]";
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

bool WaitFor(const std::function<bool()>& done, int timeoutMs) {
    const auto end = Clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!done()) {
        if (Clock::now() > end) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        ::usleep(200);
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 4) {
        std::fprintf(stderr, "usage: marl_bench_typing DB_DIR REALNAME ENTRIES [KEY_INTERVAL_MS]\n");
        return 2;
    }
    const std::string dbDir = argv[1], realName = argv[2], entries = argv[3];
    const int keyMs = argc > 4 ? std::atoi(argv[4]) : 60;
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);

    char folder[] = "/tmp/marl-bench-typing-XXXXXX";
    if (::mkdtemp(folder) == nullptr) return 1;
    const std::string program = std::string(folder) + "/";
    const std::string databases = program + "databases/";
    fs::create_directories(databases);
    // The database is read in place through hard links (a pair of symbolic links is refused as
    // files that change while they are read); a copy where links cannot be made.
    for (const char* ext : {".prt", ".dbt"}) {
        std::error_code ec;
        fs::create_hard_link(fs::path(dbDir) / (realName + ext), databases + realName + ext, ec);
        if (ec) fs::copy_file(fs::path(dbDir) / (realName + ext), databases + realName + ext);
    }
    std::vector<marl::DatabaseEntry> rows{Row(realName, entries)};
    std::vector<marl::SearchDbRow> searchRows;
    marl::WriteDataBases(databases, rows, searchRows);
    {
        std::FILE* ini = std::fopen((program + "marl.ini").c_str(), "w");
        if (!ini) return 1;
        std::fputs("00000700:t\n", ini);  // the database ticked in the search list
        std::fclose(ini);
    }

    int status = 0;
    {
        auto window = std::make_unique<marl::MarlApp>(program);
        marl::TMarlMain& main = window->Main();
        main.resize(1280, 800);
        main.show();
        marl::SearchTab& tab = *main.Search;
        const auto loadStart = Clock::now();
        if (!WaitFor([&] { return main.SearchRuns->Copies->Current(realName) != nullptr; }, 120000)) {
            std::fprintf(stderr, "bench: the resident copy was not read (%zu rows in the search list)\n",
                         tab.SearchDbModel->Rows().size());
            for (const marl::SearchDbRow& r : tab.SearchDbModel->Rows())
                std::fprintf(stderr, "  %s %s\n", r.NameRealHide.c_str(), r.Checked ? "ticked" : "not ticked");
            return 1;
        }
        std::printf("resident copy of %s entries read in the background in %.0f ms (%.1f MB)\n", entries.c_str(),
                    Ms(Clock::now() - loadStart),
                    static_cast<double>(main.SearchRuns->Copies->MemoryBytes()) / (1024.0 * 1024.0));
        std::printf("keys typed every %d ms; the search starts %d ms after the last key\n", keyMs, 100);
        std::printf("%-26s %8s %18s %22s   %s\n", "typed", "hits", "last key to paint", "longest pump gap",
                    "(key to start, start to rows, rows to paint)");

        PumpRecorder recorder;
        PaintWatch paint(tab.VSTSelectFilesINFO->viewport(), *tab.ResultModel);
        // The stages of the last search: started, rows in the list.
        Clock::time_point started, filled;
        QObject::connect(main.SearchRuns, &marl::SearchRunController::Started, [&] { started = Clock::now(); });
        QObject::connect(tab.ResultModel, &QAbstractItemModel::rowsInserted, [&] {
            if (tab.ResultModel->rowCount() > 0) filled = Clock::now();
            paint.RowsCame();
        });
        QLineEdit* edit = tab.ComboTypeYourSearch->lineEdit();
        const struct {
            const char* Text;
            int Mode;
        } queries[] = {{"report", 0}, {"*.pdf", 1}, {"invoice 2023", 0}, {"rpgoram fioels", 2}, {"budget", 0}};
        for (const auto& q : queries) {
            tab.ComboBoxTypeSearch->setCurrentIndex(q.Mode);
            QTest::mouseClick(edit, Qt::LeftButton);
            QTest::keyClick(tab.ComboTypeYourSearch, Qt::Key_A, Qt::ControlModifier);
            QTest::keyClick(tab.ComboTypeYourSearch, Qt::Key_Backspace);
            WaitFor([] { return false; }, 300);
            recorder.Start();
            const std::string text = q.Text;
            Clock::time_point lastKey;
            for (std::size_t i = 0; i < text.size(); ++i) {
                if (i + 1 == text.size()) paint.Arm();
                QTest::keyClick(tab.ComboTypeYourSearch, text[i]);
                lastKey = Clock::now();
                if (i + 1 < text.size()) WaitFor([] { return false; }, keyMs);
            }
            const bool painted = WaitFor([&] { return paint.Painted; }, 20000);
            WaitFor([] { return false; }, 200);
            recorder.Stop();
            const std::string shown = marl::Trim(tab.ComboTypeYourSearch->currentText().toStdString());
            char latency[32];
            std::snprintf(latency, sizeof latency, "%.1f ms", painted ? Ms(paint.At - lastKey) : -1.0);
            std::printf("%-26s %8d %18s %19.1f ms   (%.0f, %.0f, %.0f ms)\n", ("«" + shown + "»").c_str(),
                        tab.ResultModel->rowCount(), painted ? latency : "no hits", recorder.Longest,
                        Ms(started - lastKey), Ms(filled - started), Ms(paint.At - filled));
            std::fflush(stdout);
            if (!painted) status = 1;
        }
        main.close();
    }
    fs::remove_all(folder);
    return status;
}
