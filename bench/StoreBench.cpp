// The store on a dictionary of a million entries: loading the word list, searching without a
// letter index (the worst case: a miss walks the whole list), and reading articles; each against
// the least such work can cost: mapping the file and finding the line starts, and reading one
// 16-bit value per entry. BREV_BENCH_MILLION names a dictionary folder to use in place of the
// generated one (bench/run gives it realistic Russian headwords).
#include "dictionary/Dictionary.h"
#include "support/TempDictionary.h"

#include <QCoreApplication>
#include <QFile>

#include <benchmark/benchmark.h>

#include <cstring>
#include <fcntl.h>
#include <random>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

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

QString MillionRoot()
{
    const QByteArray given = qgetenv("BREV_BENCH_MILLION");
    return given.isEmpty() ? MillionEntries().Root() : QString::fromLocal8Bit(given);
}

// The word list file mapped and the start of every line found: the floor of loading it.
struct LineStarts {
    explicit LineStarts(const QString& root)
    {
        const QByteArray path = QFile::encodeName(root + QStringLiteral("/brev/brev.ogl"));
        const int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC);
        struct stat st { };
        ::fstat(fd, &st);
        size = size_t(st.st_size);
        base = ::mmap(nullptr, size, PROT_READ, MAP_PRIVATE | MAP_POPULATE, fd, 0);
        ::close(fd);
        const char* bytes = static_cast<const char*>(base);
        starts.push_back(2);
        // A line feed is the byte 0A at an even offset followed by 00.
        for (const char* p = bytes + 2; (p = static_cast<const char*>(std::memchr(p, '\n', size_t(bytes + size - p))));
             ++p)
            if ((p - bytes) % 2 == 0 && p + 1 < bytes + size && p[1] == 0)
                starts.push_back(quint32(p + 2 - bytes));
    }
    ~LineStarts() { ::munmap(base, size); }
    void* base;
    size_t size;
    std::vector<quint32> starts;
};

void MapAndFindLineStarts(benchmark::State& state)
{
    const QString root = MillionRoot();
    for (auto _ : state) {
        LineStarts lines(root);
        benchmark::DoNotOptimize(lines.starts.size());
    }
}
BENCHMARK(MapAndFindLineStarts)->Unit(benchmark::kMillisecond);

void ReadOneUnitPerEntry(benchmark::State& state)
{
    const LineStarts lines(MillionRoot());
    const auto* bytes = static_cast<const unsigned char*>(lines.base);
    for (auto _ : state) {
        int hits = 0;
        for (quint32 start : lines.starts)
            hits += start + 1 < lines.size && (bytes[start] | bytes[start + 1] << 8) == 0x042A;
        benchmark::DoNotOptimize(hits);
    }
}
BENCHMARK(ReadOneUnitPerEntry)->Unit(benchmark::kMillisecond);

void LoadWordList(benchmark::State& state)
{
    const QString root = MillionRoot();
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
    const auto d = brev::test::OpenDictionary(MillionRoot(), false);
    for (auto _ : state)
        benchmark::DoNotOptimize(d->FindHeadword(typed));
}
BENCHMARK_CAPTURE(FindHeadwordUnindexed, FirstLetter, QStringLiteral("м"))->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(FindHeadwordUnindexed, Miss, QStringLiteral("ъъъ"))->Unit(benchmark::kMillisecond);

void ReadArticleRandom(benchmark::State& state)
{
    const auto d = brev::test::OpenDictionary(MillionRoot(), true);
    std::mt19937 random(7);
    for (auto _ : state)
        benchmark::DoNotOptimize(d->ReadArticle(qint32(random() % d->Count())));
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
