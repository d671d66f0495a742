// The word-form fallback on a dictionary of a million entries: what a lookup that the plain search
// does not find costs, Hunspell's dictionary already loaded; and the loading of that dictionary,
// paid once per run by the first lookup that needs it.
#include "dictionary/Dictionary.h"
#include "support/TempDictionary.h"
#include "wordforms/WordForms.h"

#include <QCoreApplication>

#include <benchmark/benchmark.h>

#include <random>

#include <time.h>

namespace {

using brev::test::Entry;
using brev::test::TempDictionary;

constexpr int kEntries = 1'000'000;
// What a lookup may cost a reader, the fallback included.
constexpr double kBudgetMs = 5.0;

// Random headwords grouped by first letter in about the proportions of a Russian explanatory
// dictionary (П and С the largest), and after each letter's random ones the real words the
// lookups below find, so a search reaches them only after scanning the whole letter.
const TempDictionary& MillionEntries(bool indexed)
{
    static const auto make = [](bool withIndex) {
        const QString letters = QStringLiteral("АБВГДЕЖЗИКЛМНОПРСТУФХЦЧШЩЭЮЯ");
        const int weights[] = { 3, 4, 6, 3, 4, 1, 1, 5, 3, 6, 2, 4, 6, 7, 13, 5, 9, 4, 3, 2, 1, 1, 1, 1, 1, 1, 1, 1 };
        static_assert(std::size(weights) == 28);
        int total = 0;
        for (int w : weights)
            total += w;
        const QStringList real = { QStringLiteral("БЕЛЫЙ"), QStringLiteral("СЛОВО"), QStringLiteral("СТАТЬ") };
        std::vector<Entry> entries;
        entries.reserve(kEntries);
        std::mt19937 random(42);
        for (qsizetype l = 0; l < letters.size(); ++l) {
            const int count = (kEntries - int(real.size())) * weights[l] / total;
            for (int i = 0; i < count; ++i) {
                QString headword(letters[l]);
                for (int k = 0; k < 6 + int(random() % 6); ++k)
                    headword += letters[random() % letters.size()];
                entries.push_back({ headword, headword.toLower() + QStringLiteral(" — толкование.") });
            }
            for (const QString& word : real) {
                if (word[0] == letters[l])
                    entries.push_back({ word, word.toLower() + QStringLiteral(" — толкование.") });
            }
        }
        return std::make_unique<TempDictionary>(entries, withIndex);
    };
    static const std::unique_ptr<TempDictionary> unindexed = make(false);
    static const std::unique_ptr<TempDictionary> withIndex = make(true);
    return indexed ? *withIndex : *unindexed;
}

// Hunspell's Russian dictionary, loaded once for all the lookups.
brev::WordForms& LoadedForms()
{
    static brev::WordForms forms;
    if (!forms.HasHunspell())
        throw std::runtime_error("no Hunspell dictionary under /usr/share/hunspell (scripts/install-deps)");
    return forms;
}

double ThreadCpuMs()
{
    timespec t {};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

// The fallback for a text the plain search has just missed. budget_share is its time over the
// 5 ms budget, on this thread's processor time: the lookup runs on one thread, and on a shared
// machine the wall clock also counts the time other processes hold the core.
void Fallback(benchmark::State& state, bool indexed, const QString& text)
{
    const auto d = brev::test::OpenDictionary(MillionEntries(indexed).Root(), false);
    brev::WordForms& forms = LoadedForms();
    if (d->FindHeadword(text)) {
        state.SkipWithError("the plain search finds this text: no fallback to measure");
        return;
    }
    benchmark::DoNotOptimize(forms.Fallback(*d, text)); // warm
    const double start = ThreadCpuMs();
    for (auto _ : state)
        benchmark::DoNotOptimize(forms.Fallback(*d, text));
    state.counters["budget_share"] = (ThreadCpuMs() - start) / double(state.iterations()) / kBudgetMs;
}

// Found through a dictionary form (one, or two of which the second finds the whole headword), a
// stressless spelling, the Russian layout; a form whose dictionary form is no headword; a text
// Hunspell does not know, on the Latin layout.
#define BREV_FALLBACK_CASES(indexed, name)                                                                             \
    BENCHMARK_CAPTURE(Fallback, name##Inflected, indexed, QStringLiteral("словами"))->Unit(benchmark::kMillisecond);   \
    BENCHMARK_CAPTURE(Fallback, name##TwoForms, indexed, QStringLiteral("стали"))->Unit(benchmark::kMillisecond);      \
    BENCHMARK_CAPTURE(Fallback, name##Stressed, indexed, QStringLiteral("слова\u0301ми"))                              \
        ->Unit(benchmark::kMillisecond);                                                                               \
    BENCHMARK_CAPTURE(Fallback, name##Layout, indexed, QStringLiteral(",tkjuj"))->Unit(benchmark::kMillisecond);       \
    BENCHMARK_CAPTURE(Fallback, name##NoEntry, indexed, QStringLiteral("лебедями"))->Unit(benchmark::kMillisecond);    \
    BENCHMARK_CAPTURE(Fallback, name##Nothing, indexed, QStringLiteral("ghjcnjckjdj"))->Unit(benchmark::kMillisecond)

BREV_FALLBACK_CASES(true, Indexed);
// Without a letter index every search walks the whole list; shown for comparison only.
BREV_FALLBACK_CASES(false, Unindexed);

void LoadHunspell(benchmark::State& state)
{
    for (auto _ : state) {
        brev::WordForms forms;
        benchmark::DoNotOptimize(forms.HasHunspell());
    }
}
BENCHMARK(LoadHunspell)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
