// A long history through the viewer's search box: loading the file into the history and the
// drop-down, opening it, one addition to both and saving it, each against reading the same file as
// plain lines, for a file in Windows-1251 (as the viewer writes it) and one in UTF-8 with its mark.
// Lines are Russian, about 100 bytes in UTF-8. Prints CPU time of this thread (the machine may be shared) and wall
// time, and the ratios of CPU times.
#include "ui/History.h"
#include "ui/SearchBox.h"

#include "dictionary/StringList.h"
#include "dictionary/TextCodec.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <cstdio>
#include <ctime>
#include <functional>
#include <sys/wait.h>
#include <unistd.h>

namespace {

double ThreadCpuMs()
{
    timespec t {};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

struct Cost {
    double cpu;
    double wall;
};

Cost Measure(const std::function<void()>& step)
{
    QElapsedTimer wall;
    wall.start();
    const double cpu = ThreadCpuMs();
    step();
    return { ThreadCpuMs() - cpu, double(wall.nsecsElapsed()) / 1e6 };
}

QByteArray HistoryText(int lines, bool utf8)
{
    QString text;
    for (int i = 0; i < lines; ++i)
        text += QStringLiteral("слово номер %1 из длинной истории поисков читателя\r\n").arg(i);
    return utf8 ? QByteArray("\xEF\xBB\xBF") + text.toUtf8() : brev::EncodeWindows1251(text);
}

void Run(int lines, bool utf8, const QString& path)
{
    {
        QFile f(path);
        f.open(QIODevice::WriteOnly | QIODevice::Truncate);
        f.write(HistoryText(lines, utf8));
    }
    const qint64 bytes = QFileInfo(path).size();
    const Cost read = Measure([&] {
        brev::StringList plain;
        plain.LoadFromFile(path);
    });
    brev::ui::SearchBox box;
    box.show();
    brev::ui::History history;
    const Cost load = Measure([&] {
        history.Start(path);
        box.SetItems(history.Entries());
    });
    const Cost dropDown = Measure([&] {
        box.showPopup();
        QCoreApplication::processEvents();
        box.hidePopup();
    });
    const auto addition = [&](const QString& headword) {
        return Measure([&] { box.ShowHistoryAddition(headword, history.Add(headword)); });
    };
    // The first addition parts the history's list from the copy the drop-down shares.
    const Cost add = addition(QStringLiteral("новое"));
    const Cost next = addition(QStringLiteral("другое"));
    const Cost save = Measure([&] { history.Save(); });
    std::printf("%d lines, %s, %.0f MB; CPU ms (wall ms):\n"
                "  plain read %.0f (%.0f)\n"
                "  load into the box %.0f (%.0f): %.2fx the plain read\n"
                "  drop-down %.0f (%.0f)\n"
                "  one addition %.1f (%.1f), the next %.1f (%.1f)\n"
                "  save %.0f (%.0f): %.2fx the plain read\n",
        lines, utf8 ? "UTF-8 with mark" : "Windows-1251", double(bytes) / 1e6, read.cpu, read.wall, load.cpu, load.wall,
        load.cpu / read.cpu, dropDown.cpu, dropDown.wall, add.cpu, add.wall, next.cpu, next.wall, save.cpu, save.wall,
        save.cpu / read.cpu);
}

} // namespace

int main(int argc, char** argv)
{
    const int lines = argc > 1 ? std::atoi(argv[1]) : 1000000;
    // Each encoding in a process of its own, so neither finds the memory the other freed.
    for (const bool utf8 : { false, true }) {
        std::fflush(stdout);
        const pid_t child = ::fork();
        if (child != 0) {
            int status = 0;
            ::waitpid(child, &status, 0);
            continue;
        }
        qputenv("QT_QPA_PLATFORM", "offscreen");
        QApplication app(argc, argv);
        QTemporaryDir dir;
        Run(lines, utf8, dir.filePath(QStringLiteral("history.trv")));
        std::fflush(stdout);
        std::_Exit(0);
    }
    return 0;
}
