// "Did you mean" on a dictionary of a million entries: what suggestions for a miss cost on this
// thread's processor time, Hunspell included (its dictionary loaded beforehand, as the word-form
// fallback that runs before every suggestion has loaded it), against the 30 ms a reader may wait;
// and what the index behind them costs to build and to keep, against the word list's own memory.
// BREV_BENCH_MILLION names a dictionary folder (bench/run gives it a million real Russian word
// forms); without it the headwords are random.
//
// Prints one line per figure, "name: value" with the value first, for bench/figures.py.
#include "dictionary/Dictionary.h"
#include "support/TempDictionary.h"
#include "wordforms/Spelling.h"
#include "wordforms/Suggestions.h"
#include "wordforms/WordForms.h"

#include <QCoreApplication>
#include <QFileInfo>

#include <algorithm>
#include <cstdio>
#include <random>
#include <set>
#include <unordered_set>

#include <time.h>

namespace {

using brev::test::Entry;
using brev::test::TempDictionary;

constexpr int kEntries = 1'000'000;
constexpr int kMisses = 300;

double ThreadCpuMs()
{
    timespec t {};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

QString MillionRoot(std::unique_ptr<TempDictionary>& made)
{
    const QByteArray given = qgetenv("BREV_BENCH_MILLION");
    if (!given.isEmpty())
        return QString::fromLocal8Bit(given);
    std::vector<Entry> entries;
    entries.reserve(kEntries);
    std::mt19937 random(42);
    const QString letters = QStringLiteral("АБВГДЕЖЗИКЛМНОПРСТУФХЦЧШЩЭЮЯ");
    for (int i = 0; i < kEntries; ++i) {
        QString headword;
        headword += letters[i * letters.size() / kEntries];
        for (int k = 0; k < 5 + int(random() % 8); ++k)
            headword += letters[random() % letters.size()];
        entries.push_back({ headword, headword.toLower() });
    }
    made = std::make_unique<TempDictionary>(entries);
    return made->Root();
}

double Percentile(std::vector<double> values, double share)
{
    std::sort(values.begin(), values.end());
    return values[std::min(values.size() - 1, size_t(share * double(values.size())))];
}

// A headword with one or two typing slips: a letter replaced, dropped, doubled or swapped with the
// next.
QString Misspelt(QString word, std::mt19937& random)
{
    static const QString letters = QStringLiteral("абвгдежзийклмнопрстуфхцчшщъыьэюя");
    const int slips = 1 + int(random() % 2);
    for (int s = 0; s < slips && word.size() > 1; ++s) {
        const qsizetype at = qsizetype(random() % unsigned(word.size()));
        switch (random() % 4) {
        case 0:
            word[at] = letters[qsizetype(random() % unsigned(letters.size()))];
            break;
        case 1:
            word.remove(at, 1);
            break;
        case 2:
            word.insert(at, letters[qsizetype(random() % unsigned(letters.size()))]);
            break;
        default:
            if (at + 1 < word.size())
                std::swap(word[at], word[at + 1]);
        }
    }
    return word;
}

// The keys of a Russian text on the US layout, the reverse of OnRussianLayout.
QString OnUsLayout(const QString& text)
{
    QString out;
    for (const QChar c : text) {
        QChar key = c;
        for (char16_t u = 0x20; u < 0x7F; ++u) {
            if (brev::OnRussianLayout(QString(QChar(u))) == QString(c)) {
                key = QChar(u);
                break;
            }
        }
        out += key;
    }
    return out;
}

// What a symmetric-deletion index of the same headwords would hold: every distinct text made by
// deleting up to two letters of each, measured on a sample, at 8 bytes a posting (a 32-bit hash
// of the text and the entry), the least such an index can take.
double SymmetricDeletionBytes(const brev::Dictionary& d)
{
    std::mt19937 random(5);
    const int sample = 20'000;
    double postings = 0;
    for (int s = 0; s < sample; ++s) {
        const QString key = brev::SuggestionKey(d.Headword(qint32(random() % unsigned(d.Count()))));
        std::set<QString> deletions { key };
        for (qsizetype i = 0; i < key.size(); ++i) {
            const QString once = QString(key).remove(i, 1);
            deletions.insert(once);
            for (qsizetype j = 0; j < once.size(); ++j)
                deletions.insert(QString(once).remove(j, 1));
        }
        postings += double(deletions.size());
    }
    return postings / sample * d.Count() * 8;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    std::unique_ptr<TempDictionary> made;
    const QString root = MillionRoot(made);
    const auto d = brev::test::OpenDictionary(root, false);
    const double wordListBytes = double(QFileInfo(d->WordListPath()).size()) + 6.0 * d->Count();

    // The index, built three times; the last one is kept.
    std::vector<double> builds;
    std::unique_ptr<brev::Suggestions> suggestions;
    for (int run = 0; run < 3; ++run) {
        suggestions = std::make_unique<brev::Suggestions>(*d);
        const double start = ThreadCpuMs();
        suggestions->Prepare();
        builds.push_back(ThreadCpuMs() - start);
    }
    const double indexBytes = double(suggestions->MemoryBytes());

    brev::WordForms forms;
    if (!forms.HasHunspell()) {
        std::fprintf(stderr, "no Hunspell dictionary under /usr/share/hunspell (scripts/install-deps)\n");
        return 1;
    }

    // Misses made from headwords that no lookup step finds; a quarter typed on the Latin layout.
    std::mt19937 random(11);
    std::vector<QString> misses;
    while (misses.size() < size_t(kMisses)) {
        const QString headword = d->Headword(qint32(random() % unsigned(d->Count()))).toString().toLower();
        QString text = Misspelt(headword, random);
        if (misses.size() % 4 == 3)
            text = OnUsLayout(text);
        if (text.isEmpty() || forms.Find(*d, text))
            continue;
        misses.push_back(text);
    }

    std::vector<double> all;
    std::vector<double> withHunspell;
    std::vector<double> nearOnly;
    int found = 0;
    for (const QString& text : misses) {
        const bool asksHunspell = suggestions->Suggest(text, nullptr).size() < size_t(brev::Suggestions::kDefaultLimit);
        double start = ThreadCpuMs();
        const std::vector<qint32> result = suggestions->Suggest(text, &forms);
        const double ms = ThreadCpuMs() - start;
        start = ThreadCpuMs();
        (void)suggestions->Suggest(text, nullptr);
        nearOnly.push_back(ThreadCpuMs() - start);
        all.push_back(ms);
        if (asksHunspell)
            withHunspell.push_back(ms);
        found += result.empty() ? 0 : 1;
    }

    const double mib = 1024.0 * 1024.0;
    std::printf("entries: %d\n", d->Count());
    std::printf("suggest p50 ms: %.2f\n", Percentile(all, 0.5));
    std::printf("suggest p95 ms: %.2f\n", Percentile(all, 0.95));
    std::printf("suggest max ms: %.2f\n", Percentile(all, 1.0));
    std::printf("misses: %d (%d with suggestions)\n", int(all.size()), found);
    std::printf("misses that ask Hunspell: %d\n", int(withHunspell.size()));
    if (!withHunspell.empty())
        std::printf("suggest p95 ms of those: %.2f\n", Percentile(withHunspell, 0.95));
    std::printf("edit distances only p95 ms: %.2f\n", Percentile(nearOnly, 0.95));
    std::printf("index build ms: %.0f\n", Percentile(builds, 0.5));
    std::printf("index MiB: %.1f\n", indexBytes / mib);
    std::printf("word list MiB: %.1f\n", wordListBytes / mib);
    std::printf("index over word list: %.2f\n", indexBytes / wordListBytes);
    std::printf("symmetric deletion MiB at least: %.0f\n", SymmetricDeletionBytes(*d) / mib);
    return 0;
}
