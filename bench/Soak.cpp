// A long run of the viewer: the main window, offscreen, driven through typed lookups, browses
// (arrow keys and the wheel on the word list) and double-click lookups in the article, on a
// dictionary of a million entries. Prints the process's resident memory at three checkpoints (a
// tenth, half and all of the operations) and whether a view of the article file stays mapped;
// exits 1 when memory grows by more than 5% after the first checkpoint, a view stays mapped, or
// the window reports an error.
//
//   soak [OPERATIONS] [--dir FOLDER]
//
// OPERATIONS defaults to 100000. FOLDER keeps the generated dictionary (FOLDER/brev/) for later
// runs; without it the dictionary is made in a temporary folder and removed at the end.
#include "compiler/BuildDictionary.h"
#include "ui/ArticleView.h"
#include "ui/ErrorReporter.h"
#include "ui/MainForm.h"
#include "ui/SearchBox.h"
#include "ui/WebEngineEnvironment.h"
#include "ui/WordGrid.h"

#include <QApplication>
#include <QCursor>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QWebEnginePage>
#include <QWebEngineScript>
#include <QWebEngineView>
#include <QWheelEvent>

#include <algorithm>
#include <cstdio>
#include <exception>
#include <memory>
#include <optional>
#include <random>
#include <stdexcept>

namespace {

constexpr qint32 kEntries = 1000000;

// Four syllables of 32: every index below 32^4 spells its own word, in Cyrillic letters only, so
// that a double-click selects it whole.
QString Word(qint32 index)
{
    static const char16_t* const syllables[32] = { u"ба", u"ве", u"го", u"ду", u"жи", u"зо", u"ка", u"ле", u"ми", u"но",
        u"пу", u"ра", u"се", u"ти", u"фу", u"ха", u"це", u"чи", u"ша", u"щу", u"бы", u"вя", u"гю", u"дё", u"жу", u"зя",
        u"кю", u"лё", u"мы", u"ню", u"пя", u"рё" };
    QString word;
    for (int digit = 3; digit >= 0; --digit)
        word += QString::fromUtf16(syllables[(index >> (5 * digit)) & 31]);
    return word;
}

// A TSV of the entries, each article naming six other headwords to double-click, built into
// FOLDER/brev/ by the dictionary builder.
void MakeDictionary(const QString& folder)
{
    const QString tsv = folder + QStringLiteral("/soak.tsv");
    {
        QFile file(tsv);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            throw std::runtime_error("cannot write " + tsv.toStdString());
        QByteArray chunk;
        for (qint32 i = 0; i < kEntries; ++i) {
            QString line = Word(i) + QStringLiteral("\t<i>сущ.</i> Пример статьи:");
            for (qint32 k = 1; k <= 6; ++k)
                line += u' ' + Word(qint32((qint64(i) * 7919 + qint64(k) * 104729) % kEntries));
            line += QStringLiteral(".\n");
            chunk += line.toUtf8();
            if (chunk.size() > (4 << 20)) {
                file.write(chunk);
                chunk.clear();
            }
        }
        file.write(chunk);
    }
    brev::BuildRequest request;
    request.format = brev::InputFormat::Tsv;
    request.inputs = { tsv };
    request.output = folder;
    const brev::BuildResult result = brev::BuildDictionary(request);
    QFile::remove(tsv);
    std::printf("built %lld entries, article file %lld MB\n", static_cast<long long>(result.summary.entries),
        static_cast<long long>(result.summary.articleFileBytes >> 20));
}

// VmRSS of /proc/self/status, in kB.
qint64 ResidentKb()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toLongLong();
    }
    return -1;
}

// The lines of /proc/self/maps that map the article file.
int ArticleFileViews()
{
    QFile maps(QStringLiteral("/proc/self/maps"));
    if (!maps.open(QIODevice::ReadOnly))
        return -1;
    int views = 0;
    for (const QByteArray& line : maps.readAll().split('\n'))
        views += line.endsWith("/brev/brev.uvs") ? 1 : 0;
    return views;
}

class Soak {
public:
    explicit Soak(brev::ui::TForm1& form)
        : form_(form)
        , box_(form.findChild<brev::ui::SearchBox*>(QStringLiteral("ComboBox1")))
        , grid_(form.findChild<brev::ui::WordGrid*>(QStringLiteral("StringGrid1")))
        , view_(form.findChild<brev::ui::ArticleView*>(QStringLiteral("Emb")))
        , hookTimer_(form.findChild<QTimer*>(QStringLiteral("TimerHookMouse")))
    {
        if (!box_ || !grid_ || !view_ || !hookTimer_)
            throw std::runtime_error("the main window lacks one of its controls");
    }

    // One operation: 40% typed lookups, 20% arrow keys, 20% wheel steps, 20% double-clicks.
    void Step()
    {
        const int kind = int(random_() % 10);
        if (kind < 4)
            TypeWord(Word(qint32(random_() % kEntries)));
        else if (kind < 6)
            QTest::keyClick(grid_, random_() % 3 == 0 ? Qt::Key_Up : Qt::Key_Down);
        else if (kind < 8)
            WheelStep(random_() % 3 == 0 ? 120 : -120);
        else
            DoubleClickWord();
        WaitForPage();
    }

    int doubleClicks = 0;
    int doubleClicksFound = 0;

private:
    // Shift empties the box, then the word key by key, each a search.
    void TypeWord(const QString& word)
    {
        QLineEdit* edit = box_->lineEdit();
        QTest::keyClick(edit, Qt::Key_Shift);
        for (QChar c : word)
            QTest::sendKeyEvent(QTest::Click, edit, Qt::Key(c.toUpper().unicode()), QString(c), {});
    }

    void WheelStep(int delta)
    {
        QWidget* target = grid_->viewport();
        const QPointF at(20, 20);
        QWheelEvent event(at, target->mapToGlobal(at), QPoint(), QPoint(0, delta), Qt::NoButton, Qt::NoModifier,
            Qt::NoScrollPhase, false);
        QApplication::sendEvent(target, &event);
    }

    // A left double-click, through the window, on one of the article's words, with the pointer
    // over it: the mouse hook arms its timer, whose tick looks up the selection.
    void DoubleClickWord()
    {
        ++doubleClicks;
        const QVariantList at = RunScript(
            QStringLiteral("(function(k){var it=document.createTreeWalker(document.body,NodeFilter.SHOW_TEXT),n,w=[];"
                           "while((n=it.nextNode())){var re=/[а-яё]+/gi,m;while((m=re.exec(n.data)))w.push([n,m.index,"
                           "m[0]]);}if(!w.length)return [];var s=w[k%w.length],r=document.createRange();"
                           "r.setStart(s[0],s[1]);r.setEnd(s[0],s[1]+s[2].length);var b=r.getBoundingClientRect();"
                           "return [b.left+b.width/2,b.top+b.height/2,s[2]];})(%1)")
                .arg(random_() % 64))
                                    .toList();
        if (at.size() != 3)
            return;
        const QPoint inView(int(at[0].toDouble()), int(at[1].toDouble()));
        const QPoint inWindow = view_->mapTo(&form_, inView);
        QCursor::setPos(view_->mapToGlobal(inView));
        QTest::mouseMove(form_.windowHandle(), inWindow);
        QTest::mouseDClick(form_.windowHandle(), Qt::LeftButton, {}, inWindow);
        if (!hookTimer_->isActive())
            return;
        QEventLoop loop;
        QObject::connect(hookTimer_, &QTimer::timeout, &loop, &QEventLoop::quit, Qt::QueuedConnection);
        QTimer::singleShot(5000, &loop, &QEventLoop::quit);
        loop.exec();
        if (box_->Text() == at[2].toString())
            ++doubleClicksFound;
    }

    QVariant RunScript(const QString& script)
    {
        QVariant result;
        QEventLoop loop;
        // The viewer's own world: the page's runs no script.
        view_->findChild<QWebEngineView*>()->page()->runJavaScript(
            script, QWebEngineScript::ApplicationWorld, [&](const QVariant& value) {
                result = value;
                loop.quit();
            });
        QTimer::singleShot(10000, &loop, &QEventLoop::quit);
        loop.exec();
        return result;
    }

    // The article last asked for on show, so that every operation costs the engine its page.
    void WaitForPage()
    {
        if (view_->PageReady())
            return;
        QEventLoop loop;
        QObject::connect(view_, &brev::ui::ArticleView::PageShown, &loop, &QEventLoop::quit);
        QTimer::singleShot(10000, &loop, &QEventLoop::quit);
        loop.exec();
    }

    brev::ui::TForm1& form_;
    brev::ui::SearchBox* box_;
    brev::ui::WordGrid* grid_;
    brev::ui::ArticleView* view_;
    QTimer* hookTimer_;
    std::mt19937 random_ { 14 };
};

int Run(int argc, char** argv)
{
    qint64 operations = 100000;
    QString folder;
    for (int i = 1; i < argc; ++i) {
        const QString arg = QString::fromLocal8Bit(argv[i]);
        if (arg == QLatin1String("--dir") && i + 1 < argc)
            folder = QString::fromLocal8Bit(argv[++i]);
        else if (arg.toLongLong() > 0)
            operations = arg.toLongLong();
        else {
            std::fprintf(stderr, "usage: soak [OPERATIONS] [--dir FOLDER]\n");
            return 2;
        }
    }
    std::optional<QTemporaryDir> temporary;
    if (folder.isEmpty()) {
        temporary.emplace();
        folder = temporary->path();
    }
    folder = QDir(folder).absolutePath();
    if (!QDir().mkpath(folder))
        throw std::runtime_error("cannot make " + folder.toStdString());
    if (!QFile::exists(folder + QStringLiteral("/brev/brev.uvs"))) {
        QElapsedTimer clock;
        clock.start();
        MakeDictionary(folder);
        std::printf("dictionary made in %.1f s in %s\n", double(clock.elapsed()) / 1000, qPrintable(folder));
    }
    // The viewer reads brev/ and keeps its history in CFiles/ of the current directory.
    QDir::setCurrent(folder);

    QStringList messages;
    brev::ui::SetMessageSink([&](const brev::ui::MessageBoxRequest& request) { messages.append(request.text); });
    brev::ui::TForm1 form;
    form.show();
    if (!QTest::qWaitForWindowExposed(&form) || !form.FormShown()) {
        std::fprintf(stderr, "soak: the viewer did not start: %s\n", qPrintable(messages.join(u'\n')));
        return 1;
    }
    Soak soak(form);

    const qint64 checkpoints[3]
        = { std::max<qint64>(operations / 10, 1), std::max<qint64>(operations / 2, 1), operations };
    qint64 firstKb = 0;
    qint64 lastKb = 0;
    bool mapped = false;
    QElapsedTimer clock;
    clock.start();
    int next = 0;
    for (qint64 done = 1; done <= operations; ++done) {
        soak.Step();
        while (next < 3 && done == checkpoints[next]) {
            const qint64 kb = ResidentKb();
            const int views = ArticleFileViews();
            mapped = mapped || views != 0;
            if (next == 0)
                firstKb = kb;
            lastKb = kb;
            std::printf("%lld operations, %.0f s: VmRSS %lld kB, views of brev.uvs mapped: %d, double-clicks "
                        "that looked up their word: %d of %d\n",
                static_cast<long long>(done), double(clock.elapsed()) / 1000, static_cast<long long>(kb), views,
                soak.doubleClicksFound, soak.doubleClicks);
            std::fflush(stdout);
            ++next;
        }
    }
    form.close();
    const double growth = firstKb > 0 ? 100.0 * double(lastKb - firstKb) / double(firstKb) : 0;
    const bool grew = growth > 5.0;
    std::printf("growth after the first checkpoint: %+.2f%% (bound 5%%)%s\n", growth, grew ? ": FAILED" : "");
    if (mapped)
        std::printf("a view of the article file stayed mapped: FAILED\n");
    if (!messages.isEmpty())
        std::printf("the viewer reported %lld errors, the first: %s\n", static_cast<long long>(messages.size()),
            qPrintable(messages.first()));
    brev::ui::SetMessageSink({});
    return grew || mapped || !messages.isEmpty() ? 1 : 0;
}

} // namespace

int main(int argc, char** argv)
{
    // Offscreen unless told otherwise; the article view's engine set up as the program sets it up.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    brev::ui::PrepareWebEngineEnvironment();
    QCoreApplication::setApplicationName(QStringLiteral("brev"));
    brev::ui::ArticleView::RegisterScheme();
    QApplication app(argc, argv);
    try {
        return Run(argc, argv);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "soak: %s\n", e.what());
        return 1;
    }
}
