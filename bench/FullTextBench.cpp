// Full-text search on a dictionary of a million entries whose articles read like definitions:
// words drawn from a vocabulary by Zipf's law, in varying forms, with some markup. Prints the
// build with the index against the build without it (CPU time, one run each), the index's
// speed in MB of article text per second, its size against that text, and for five kinds of query
// the 95th percentile of the CPU time it takes to get the first 100 results with their snippets.
// Targets: build ratio at most 2.5, size ratio at most 0.6, each p95 at most 20 ms.
#include "compiler/BuildDictionary.h"
#include "dictionary/Dictionary.h"
#include "dictionary/PlainText.h"
#include "fulltext/FullTextIndex.h"
#include "fulltext/FullTextSearch.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <memory>
#include <random>
#include <vector>

namespace {

double CpuSeconds(clockid_t clock = CLOCK_PROCESS_CPUTIME_ID)
{
    timespec t {};
    clock_gettime(clock, &t);
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

double WallSeconds()
{
    timespec t {};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

// Stems and endings that make Russian-looking words in several forms.
const QStringList kStems = { QStringLiteral("лошад"), QStringLiteral("дорог"), QStringLiteral("работ"),
    QStringLiteral("человек"), QStringLiteral("дерев"), QStringLiteral("книг"), QStringLiteral("город"),
    QStringLiteral("машин"), QStringLiteral("вод"), QStringLiteral("земл") };
const QStringList kEndings = { QString(), QStringLiteral("а"), QStringLiteral("ы"), QStringLiteral("е"),
    QStringLiteral("ой"), QStringLiteral("ами"), QStringLiteral("ах"), QStringLiteral("ом"), QStringLiteral("у") };

QString Syllables(std::mt19937& random, int count)
{
    static const QString consonants = QStringLiteral("бвгджзклмнпрстфхцчшщ");
    static const QString vowels = QStringLiteral("аеиоуыэюяё");
    QString word;
    for (int k = 0; k < count; ++k) {
        word += consonants[random() % consonants.size()];
        word += vowels[random() % vowels.size()];
    }
    return word;
}

struct Data {
    QTemporaryDir dir;
    QString input;
    QString rare; // a word few articles have
};

void MakeInput(Data& data, int entries)
{
    std::mt19937 random(7);
    // 60,000 word stems; the first ten are real ones.
    std::vector<QString> vocabulary(kStems.begin(), kStems.end());
    while (vocabulary.size() < 60000)
        vocabulary.push_back(Syllables(random, 1 + int(random() % 3)));
    // Zipf's law: the word of rank r is drawn with weight 1/r.
    std::vector<double> weights(vocabulary.size());
    for (size_t r = 0; r < weights.size(); ++r)
        weights[r] = 1.0 / double(r + 1);
    std::discrete_distribution<size_t> pick(weights.begin(), weights.end());
    data.rare = vocabulary[30000];
    data.input = data.dir.filePath(QStringLiteral("million.tsv"));
    QFile f(data.input);
    if (!f.open(QIODevice::WriteOnly))
        std::abort();
    QByteArray chunk;
    for (int i = 0; i < entries; ++i) {
        QString headword = Syllables(random, 2 + int(random() % 3)) + QString::number(i);
        QString article = QStringLiteral("<i>ж.</i> ");
        const int words = 8 + int(random() % 30);
        for (int k = 0; k < words; ++k) {
            article += vocabulary[pick(random)] + kEndings[random() % kEndings.size()];
            article += k + 1 == words ? QStringLiteral(".") : (random() % 8 == 0 ? QStringLiteral(", ") : u" "_qs);
            if (k == words / 2)
                article += QStringLiteral("\\n<b>2.</b> ");
        }
        chunk += headword.toUtf8() + '\t' + article.toUtf8() + '\n';
        if (chunk.size() > (1 << 22)) {
            f.write(chunk);
            chunk.clear();
        }
    }
    f.write(chunk);
}

struct Built {
    double cpu;
    double wall;
};

Built Build(const QString& input, const QString& output, bool index)
{
    brev::BuildRequest request;
    request.format = brev::InputFormat::Tsv;
    request.inputs = { input };
    request.output = output;
    if (index)
        request.options.beforeSwitch = [](const QString& folder) { brev::WriteFullTextIndex(folder); };
    const double cpu = CpuSeconds();
    const double wall = WallSeconds();
    brev::BuildDictionary(request);
    return { CpuSeconds() - cpu, WallSeconds() - wall };
}

// The rare word of the generated vocabulary, drawn again as MakeInput draws it.
QString RareWord()
{
    std::mt19937 random(7);
    std::vector<QString> vocabulary(kStems.begin(), kStems.end());
    while (vocabulary.size() < 60000)
        vocabulary.push_back(Syllables(random, 1 + int(random() % 3)));
    return vocabulary[30000];
}

void Report(const QString& indexedOut, const Built& plain, const Built& indexed)
{
    const std::unique_ptr<brev::Dictionary> dictionary = brev::Dictionary::Open(indexedOut);
    brev::Dictionary& d = *dictionary;
    qint64 textBytes = 0;
    for (qint32 i = 0; i < d.Count(); ++i)
        textBytes += brev::HtmlToPlainText(d.ReadArticle(i)).toUtf8().size();
    const qint64 indexBytes = QFileInfo(indexedOut + QStringLiteral("/brev/brev.fts")).size();
    const double indexCpu = indexed.cpu - plain.cpu;

    std::printf("full-text index, %d entries, %.1f MB of article text\n", d.Count(), double(textBytes) / 1e6);
    std::printf("  build without index: %.2f s CPU (%.2f s wall); with: %.2f s CPU (%.2f s wall)\n", plain.cpu,
        plain.wall, indexed.cpu, indexed.wall);
    std::printf("  build ratio: %.2f (target <= 2.5) %s\n", indexed.cpu / plain.cpu,
        indexed.cpu / plain.cpu <= 2.5 ? "holds" : "FAILS");
    std::printf("  indexing: %.1f MB of article text per CPU second\n", double(textBytes) / 1e6 / indexCpu);
    std::printf("  index size: %.1f MB, ratio %.2f of the text (target <= 0.6) %s\n", double(indexBytes) / 1e6,
        double(indexBytes) / double(textBytes), double(indexBytes) / double(textBytes) <= 0.6 ? "holds" : "FAILS");
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    // fulltext_bench [N] [--keep]: N entries (a million unless given); --keep leaves the generated
    // data and prints the indexed dictionary's folder (bench/run shows the viewer's search on it).
    // With a folder that holds an indexed dictionary kept so, only the queries run, or with a kind
    // ("phrase") only that one: for profiling them without building afresh.
    QStringList args = app.arguments().mid(1);
    const bool keep = args.removeAll(QStringLiteral("--keep")) > 0;
    const QString given = args.value(0);
    const bool queriesOnly = !given.isEmpty() && QFileInfo(given).isDir();
    const QByteArray only = queriesOnly ? args.value(1).toUtf8() : QByteArray();
    bool counted = true;
    const int entries = given.isEmpty() || queriesOnly ? 1'000'000 : given.toInt(&counted);
    if (!counted || entries <= 0) {
        std::fprintf(stderr, "usage: fulltext_bench [N] [--keep] | fulltext_bench DIR [KIND]\n");
        return 2;
    }
    Data data;
    QString indexedOut = given;
    if (!queriesOnly) {
        MakeInput(data, entries);
        const QString plainOut = data.dir.filePath(QStringLiteral("plain"));
        indexedOut = data.dir.filePath(QStringLiteral("indexed"));
        if (keep) {
            data.dir.setAutoRemove(false);
            std::printf("kept in %s\n", indexedOut.toLocal8Bit().constData());
        }
        const Built plain = Build(data.input, plainOut, false);
        const Built indexed = Build(data.input, indexedOut, true);
        Report(indexedOut, plain, indexed);
    } else {
        data.rare = RareWord();
    }

    const std::unique_ptr<brev::Dictionary> dictionary = brev::Dictionary::Open(indexedOut);
    brev::Dictionary& d = *dictionary;

    brev::FullTextSearch search(d);
    const std::pair<const char*, QString> queries[] = {
        { "common word", QStringLiteral("лошадь") },
        { "rare word", data.rare },
        { "two words", QStringLiteral("дорога человек") },
        { "phrase", QStringLiteral("\"человека дороги\"") },
        { "prefix", QStringLiteral("маш*") },
    };
    const int rounds = 40;
    for (const auto& [name, text] : queries) {
        // FOLDER KIND: the one kind of query only, to profile it.
        if (!only.isEmpty() && only != name)
            continue;
        std::vector<double> ms;
        size_t results = 0;
        for (int r = 0; r < rounds; ++r) {
            const double start = CpuSeconds(CLOCK_THREAD_CPUTIME_ID);
            const std::vector<brev::FullTextResult> found = search.Find(search.Translate(text), 0, 100);
            ms.push_back((CpuSeconds(CLOCK_THREAD_CPUTIME_ID) - start) * 1000);
            results = found.size();
        }
        std::vector<double> countMs;
        qint64 count = 0;
        for (int r = 0; r < 5; ++r) {
            const double start = CpuSeconds(CLOCK_THREAD_CPUTIME_ID);
            count = search.Count(search.Translate(text));
            countMs.push_back((CpuSeconds(CLOCK_THREAD_CPUTIME_ID) - start) * 1000);
        }
        std::sort(countMs.begin(), countMs.end());
        std::sort(ms.begin(), ms.end());
        const double p95 = ms[size_t(std::ceil(0.95 * rounds)) - 1];
        std::printf("  query %-12s %-22s %3zu results (of %lld): p95 %.2f ms CPU, median %.2f (target <= 20) %s; "
                    "counting all: median %.2f ms\n",
            name, text.toUtf8().constData(), results, static_cast<long long>(count), p95, ms[rounds / 2],
            p95 <= 20 ? "holds" : "FAILS", countMs[countMs.size() / 2]);
    }
    return 0;
}
