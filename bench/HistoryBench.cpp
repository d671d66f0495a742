// A long history through the viewer's search box: loading the file into the drop-down, reading
// it back and saving it, each against reading the same file as plain lines. Prints ratios.
#include "ui/History.h"
#include "ui/SearchBox.h"

#include "dictionary/StringList.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <cstdio>

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int lines = argc > 1 ? std::atoi(argv[1]) : 1000000;
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("history.trv"));
    {
        QFile f(path);
        f.open(QIODevice::WriteOnly);
        QByteArray line = QByteArray("\xEF\xBB\xBF");
        for (int i = 0; i < lines; ++i)
            line += "history entry " + QByteArray::number(i) + " of some length here\r\n";
        f.write(line);
    }
    QElapsedTimer t;
    t.start();
    brev::StringList plain;
    plain.LoadFromFile(path);
    const double read = double(t.nsecsElapsed()) / 1e6;

    brev::ui::SearchBox box;
    box.show();
    t.restart();
    box.SetItems(brev::ui::LoadHistoryFile(path));
    const double load = double(t.nsecsElapsed()) / 1e6;
    t.restart();
    box.showPopup();
    app.processEvents();
    box.hidePopup();
    const double dropDown = double(t.nsecsElapsed()) / 1e6;
    t.restart();
    brev::ui::SaveHistoryFile(path, box.Items());
    const double save = double(t.nsecsElapsed()) / 1e6;
    t.restart();
    box.InsertItem(0, QStringLiteral("новое"));
    box.DeleteItem(24);
    const double add = double(t.nsecsElapsed()) / 1e6;
    std::printf("%d lines: plain read %.0f ms; load into the box %.0f ms (%.1fx); drop-down %.0f ms; save %.0f ms "
                "(%.1fx); one addition %.1f ms\n",
        lines, read, load, load / read, dropDown, save, save / read, add);
    return 0;
}
