// The result list with a million rows: times the fill, the header sorts, select-all with its
// totals, painting the visible rows at the top and at the bottom, and reports the memory the
// rows take. Runs the real window classes on the offscreen platform.
//
//   marl_bench_result_list [--rows N]

#include <unistd.h>

#include <QApplication>
#include <QPixmap>
#include <QScrollBar>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <random>
#include <string>

#include "ui/ListView.h"
#include "app/MarlApp.h"
#include "app/SearchTab.h"
#include "ui/Widgets.h"
#include "views/ResultListModel.h"

namespace {

// Scans /proc/self/status for the VmRSS line; stol skips the spaces after the label and stops at "
// kB", giving kibibytes, or -1 if no such line is found.
long ResidentKiB() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmRSS:", 0) == 0) return std::stol(line.substr(6));
    return -1;
}

double Milliseconds(const std::function<void()>& work) {
    const auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace

int main(int argc, char** argv) {
    int rows = 1000000;
    // A flag is read only when a value follows it, and a later --rows overrides an earlier one.
    for (int i = 1; i + 1 < argc; ++i)
        if (std::strcmp(argv[i], "--rows") == 0) rows = std::atoi(argv[i + 1]);
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);

    char folder[] = "/tmp/marl-bench-gui-XXXXXX";
    if (::mkdtemp(folder) == nullptr) return 1;
    auto program = std::make_unique<marl::MarlApp>(std::string(folder) + "/");
    marl::TMarlMain& main = program->Main();
    main.resize(1280, 800);
    main.show();
    QApplication::processEvents();
    marl::SearchTab& tab = *main.Search;
    marl::ListView* view = tab.VSTSelectFilesINFO;
    marl::ResultListModel* model = tab.ResultModel;

    static const char* const kExtensions[] = {".pdf", ".txt", ".jpg", ".mp3", ".docx", "", ".tar.gz", ".c"};
    // A fixed seed gives the same names, sizes and times on every run, so figures from different
    // runs compare.
    std::mt19937 random(1);
    const long before = ResidentKiB();
    const double fill = Milliseconds([&] {
        // Forty consecutive rows share one folder string and all rows share one database string,
        // so the per-row memory mostly counts the names and fields, not these texts.
        std::shared_ptr<const std::string> folderText;
        auto database = std::make_shared<const std::string>("Bench");
        for (int i = 0; i < rows; ++i) {
            if (i % 40 == 0)
                folderText =
                    std::make_shared<const std::string>("/home/user/projects/folder" + std::to_string(i / 40) + "/");
            marl::ResultRecord r;
            r.Name = "file" + std::to_string(random() % 100000) + kExtensions[random() % 8];
            r.Folder = folderText;
            r.Database = database;
            // Every 50th row has 'f' as its type letter, the others 'a'.
            r.TypeLetter = i % 50 == 0 ? 'f' : 'a';
            r.Size = static_cast<std::int64_t>(random() % 10000000);
            r.Modified = 1600000000 + static_cast<std::int64_t>(random() % 100000000);
            model->Append(std::move(r));
            // Flushing every 20000 rows, starting with row 0, makes the model publish rows in
            // batches while filling.
            if (i % 20000 == 0) model->Flush();  // as a filler does when it lets the window repaint
        }
        // The last flush publishes the rows appended since the final batch, and processEvents lets
        // the view take them in inside the timing.
        model->Flush();
        QApplication::processEvents();
    });
    // The growth counts everything allocated during the fill; e.g. 100000 KiB over 1000000 rows
    // prints 97.7 MiB and about 102 bytes a row.
    const long after = ResidentKiB();
    std::printf("rows                 %d\n", rows);
    std::printf("fill + flush         %8.1f ms\n", fill);
    std::printf("memory of the rows   %8.1f MiB (%.0f bytes a row)\n", double(after - before) / 1024.0,
                double(after - before) * 1024.0 / rows);

    for (int column : {3, 1, 4, 5}) {
        const double ms = Milliseconds([&] {
            view->ClickHeader(column);
            QApplication::processEvents();
        });
        std::printf("sort by column %d     %8.1f ms\n", column, ms);
    }
    // processEvents runs inside the timing so that the selection totals in the two panels are
    // updated before they are printed.
    const double selectAll = Milliseconds([&] {
        view->selectAll();
        QApplication::processEvents();
    });
    std::printf("select all + totals  %8.1f ms   %s | %s\n", selectAll, qPrintable(tab.PanelSelectedFiles->text()),
                qPrintable(tab.PanelSizeFiles->text()));
    const double sortSelected = Milliseconds([&] {
        view->ClickHeader(2);
        QApplication::processEvents();
    });
    std::printf("sort, all selected   %8.1f ms\n", sortSelected);
    // The selection is cleared so the paint timings below do not draw a million selected rows.
    view->clearSelection();

    // grab renders the viewport into a pixmap, so its time is the cost of painting the visible
    // rows.
    const double paintTop = Milliseconds([&] { (void)view->viewport()->grab(); });
    view->verticalScrollBar()->setValue(view->verticalScrollBar()->maximum());
    QApplication::processEvents();
    const double paintBottom = Milliseconds([&] { (void)view->viewport()->grab(); });
    std::printf("paint visible rows   %8.1f ms (top)  %8.1f ms (bottom)\n", paintTop, paintBottom);

    double scroll = 0;
    const int steps = 200;
    for (int i = 0; i < steps; ++i) {
        scroll += Milliseconds([&] {
            // Integer division spreads the 200 positions evenly from the top; with a maximum of
            // 1000000, steps are 5000 apart and the last is 995000, just short of the bottom.
            view->verticalScrollBar()->setValue(view->verticalScrollBar()->maximum() / steps * i);
            (void)view->viewport()->grab();
        });
    }
    std::printf("scroll step + paint  %8.2f ms (mean of %d)\n", scroll / steps, steps);

    main.hide();
    // The window is destroyed before its program folder is removed; the error_code keeps
    // remove_all from throwing.
    program.reset();
    std::error_code ec;
    std::filesystem::remove_all(folder, ec);
    return 0;
}
