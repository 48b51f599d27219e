// ui-bench KEY [RUNS]: times one Find from the real main window, with "Show all Matches" checked,
// from the click on Find until the window has repainted, on bipolar.txt in the working directory.
// Prints the median in milliseconds. Meant for the offscreen platform.

#include "ui/form1.h"

#include "platform/line_view.h"
#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPushButton>

#include <algorithm>
#include <cstdio>
#include <vector>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: ui-bench KEY [RUNS]\n");
        return 2;
    }
    const QString key = QString::fromLocal8Bit(argv[1]);
    const int runs = argc > 2 ? std::max(1, std::atoi(argv[2])) : 5;
    std::vector<double> times;
    for (int run = 0; run < runs; ++run) {
        ui::Form1 form;
        form.show();
        form.findChild<QAction*>(QStringLiteral("option_show"))->trigger();
        QApplication::processEvents();
        form.findChild<QLineEdit*>(QStringLiteral("Text1(0)"))->setText(key);
        auto* find = form.findChild<QPushButton*>(QStringLiteral("Command1(0)"));
        auto* matches = form.findChild<platform::forms::line_view*>(QStringLiteral("Text2"));
        QElapsedTimer clock;
        clock.start();
        find->click();
        matches->viewport()->repaint();
        form.repaint();
        QApplication::processEvents();
        times.push_back(double(clock.nsecsElapsed()) / 1e6);
    }
    std::sort(times.begin(), times.end());
    std::printf("%.1f\n", times[times.size() / 2]);
    return 0;
}
