// The store on a dictionary of a million entries: loading the word list, searching without a
// letter index (the worst case: a miss walks the whole list), and reading articles.
#include "dictionary/Dictionary.h"
#include "support/TempDictionary.h"

#include <QCoreApplication>

#include <benchmark/benchmark.h>

#include <random>

namespace {

using brev::test::Entry;
using brev::test::TempDictionary;

constexpr int kEntries = 1'000'000;

// Headwords spread over the alphabet, articles of a realistic length.
const TempDictionary& MillionEntries()
{
    static const TempDictionary dict = [] {
        std::vector<Entry> entries;
        entries.reserve(kEntries);
        std::mt19937 random(42);
        const QString letters = QStringLiteral("АБВГДЕЖЗИКЛМНОПРСТУФХЦЧШЩЭЮЯ");
        for (int i = 0; i < kEntries; ++i) {
            QString headword;
            headword += letters[i * letters.size() / kEntries];
            for (int k = 0; k < 6 + int(random() % 6); ++k)
                headword += letters[random() % letters.size()];
            entries.push_back({ headword,
                headword.toLower() + QStringLiteral(" — толкование слова, ") + QString(int(random() % 200), u'ж') });
        }
        return TempDictionary(entries);
    }();
    return dict;
}

void LoadWordList(benchmark::State& state)
{
    const QString root = MillionEntries().Root();
    for (auto _ : state) {
        brev::Dictionary d;
        d.Root = root;
        d.LoadWordList();
        benchmark::DoNotOptimize(d.Count());
    }
}
BENCHMARK(LoadWordList)->Unit(benchmark::kMillisecond);

void FindHeadwordUnindexed(benchmark::State& state, const QString& typed)
{
    const auto d = brev::test::OpenDictionary(MillionEntries().Root(), false);
    for (auto _ : state)
        benchmark::DoNotOptimize(d->FindHeadword(typed));
}
BENCHMARK_CAPTURE(FindHeadwordUnindexed, FirstLetter, QStringLiteral("м"))->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(FindHeadwordUnindexed, Miss, QStringLiteral("ъъъ"))->Unit(benchmark::kMillisecond);

void ReadArticleRandom(benchmark::State& state)
{
    const auto d = brev::test::OpenDictionary(MillionEntries().Root(), true);
    std::mt19937 random(7);
    for (auto _ : state)
        benchmark::DoNotOptimize(d->ReadArticle(qint32(random() % kEntries)));
}
BENCHMARK(ReadArticleRandom)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
