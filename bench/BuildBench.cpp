// Building a dictionary of a million entries from TSV, against the least any build must do: read
// the input bytes and write the output bytes. Both are timed in the same run, on the same files,
// and the ratio (the target is at most 1.5) is reported as a counter and printed at the end. Each
// run also prints both in CPU time, which a busy machine disturbs far less than wall time. Both
// sides sync what they wrote, as the build must for its dictionary to survive a power cut: each
// file, and the folder that names them.
#include "compiler/DictionaryBuilder.h"
#include "compiler/DslImporter.h"
#include "compiler/TsvImporter.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <fcntl.h>
#include <random>
#include <unistd.h>
#include <vector>

namespace {

constexpr int kEntries = 1'000'000;

struct Fixture {
    QTemporaryDir dir;
    QString input;
    QString output;
    Fixture()
    {
        input = dir.filePath(QStringLiteral("million.tsv"));
        output = dir.filePath(QStringLiteral("out"));
        // Headwords of every kind in random order (the build sorts them), articles of a realistic
        // length with some markup.
        std::mt19937 random(42);
        const QString cyrillic = QStringLiteral("абвгдеёжзийклмнопрстуфхцчшщъыьэюя");
        const QString latin = QStringLiteral("abcdefghijklmnopqrstuvwxyzé");
        QByteArray tsv;
        tsv.reserve(kEntries * 200);
        for (int i = 0; i < kEntries; ++i) {
            const int kind = int(random() % 100);
            const QString& letters = kind < 90 ? cyrillic : latin;
            QString headword = kind == 99 ? QStringLiteral("-") : kind == 98 ? QStringLiteral("кое-") : QString();
            for (int k = 0; k < 5 + int(random() % 8); ++k)
                headword += letters[random() % letters.size()];
            QString article = QStringLiteral("<i>ср.</i> толкование слова ") + headword + u' ';
            for (int k = 0; k < 10 + int(random() % 60); ++k)
                article += cyrillic[random() % cyrillic.size()];
            article += QStringLiteral("\\n<b>1.</b> пример");
            tsv += headword.toUtf8() + '\t' + article.toUtf8() + '\n';
        }
        QFile f(input);
        if (!f.open(QIODevice::WriteOnly) || f.write(tsv) != tsv.size())
            std::abort();
    }
};

Fixture& Files()
{
    static Fixture fixture;
    return fixture;
}

qint64 FileSize(const QString& path)
{
    return QFileInfo(path).size();
}

// The process's CPU time, user and system, in seconds: on a loaded machine, wall time also counts
// the time spent waiting for a core, and the CPU time says more.
double CpuSeconds()
{
    timespec t {};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

struct Seconds {
    double wall = 0;
    double cpu = 0;
};

// Times `work` in wall and CPU time.
template <typename Work> Seconds Timed(Work work)
{
    QElapsedTimer timer;
    const double cpu = CpuSeconds();
    timer.start();
    work();
    return { double(timer.nsecsElapsed()) / 1e9, CpuSeconds() - cpu };
}

Seconds BuildSeconds(Fixture& f)
{
    return Timed([&] {
        brev::DictionaryBuilder builder;
        brev::ImportTsv(f.input, builder);
        builder.Write(f.output);
    });
}

// Reads the input and writes as many bytes as the build wrote, into three files.
Seconds CopySeconds(Fixture& f, const std::vector<qint64>& outputSizes)
{
    return Timed([&] {
        QFile in(f.input);
        if (!in.open(QIODevice::ReadOnly))
            std::abort();
        const QByteArray bytes = in.readAll();
        benchmark::DoNotOptimize(bytes.constData());
        QByteArray chunk(1 << 20, 'x');
        int n = 0;
        for (qint64 size : outputSizes) {
            QFile out(f.dir.filePath(QStringLiteral("copy%1").arg(n++)));
            if (!out.open(QIODevice::WriteOnly))
                std::abort();
            for (qint64 left = size; left > 0; left -= chunk.size())
                out.write(chunk.constData(), qMin<qint64>(left, chunk.size()));
            if (!out.flush() || ::fsync(out.handle()) != 0)
                std::abort();
        }
        const int folder = ::open(QFile::encodeName(f.dir.path()).constData(), O_RDONLY | O_DIRECTORY);
        if (folder < 0 || ::fsync(folder) != 0)
            std::abort();
        ::close(folder);
    });
}

double g_ratio = 0;

void BuildMillionEntries(benchmark::State& state)
{
    Fixture& f = Files();
    double build = 0;
    double copy = 0;
    double buildCpu = 0;
    double copyCpu = 0;
    std::vector<double> runs;
    for (auto _ : state) {
        const Seconds b = BuildSeconds(f);
        const QString base = f.output + QStringLiteral("/brev/brev");
        const std::vector<qint64> sizes = { FileSize(base + QStringLiteral(".ogl")),
            FileSize(base + QStringLiteral(".uvs")), FileSize(base + QStringLiteral(".dvc")) };
        const Seconds c = CopySeconds(f, sizes);
        state.SetIterationTime(b.wall);
        build += b.wall;
        copy += c.wall;
        buildCpu += b.cpu;
        copyCpu += c.cpu;
        // Each run on its own as well: on a shared machine the spread says how far to trust the sum.
        std::printf("run %zu: build %.3f s, read input + write output %.3f s, ratio %.2f\n", size_t(runs.size() + 1),
            b.wall, c.wall, b.wall / c.wall);
        std::printf(
            "  CPU time: build %.3f s, read input + write output %.3f s, ratio %.2f\n", b.cpu, c.cpu, b.cpu / c.cpu);
        runs.push_back(b.wall / c.wall);
    }
    g_ratio = build / copy;
    state.counters["build_s"] = build / double(state.iterations());
    state.counters["read_write_s"] = copy / double(state.iterations());
    state.counters["ratio"] = g_ratio;
    state.counters["cpu_ratio"] = buildCpu / copyCpu;
    state.counters["ratio_min"] = *std::min_element(runs.begin(), runs.end());
    state.counters["ratio_max"] = *std::max_element(runs.begin(), runs.end());
}
BENCHMARK(BuildMillionEntries)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

// Lines built to be slow: n [i] then n [/c] (closing tags that close nothing, behind many open
// ones), and n characters '<'. The importer is linear in its input, so the time per n stays flat
// as n doubles; the fitted complexity is printed as the BigO row.
void DslPathologicalLine(benchmark::State& state)
{
    const qsizetype n = state.range(0);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("bad.dsl"));
    const QByteArray dsl = "\xEF\xBB\xBFtags\n\t" + QByteArray("[i]").repeated(n) + QByteArray("[/c]").repeated(n)
        + "\nangles\n\t" + QByteArray(n * 5, '<') + "\n";
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(dsl) != dsl.size())
        std::abort();
    f.close();
    for (auto _ : state) {
        brev::DictionaryBuilder builder;
        brev::ImportDsl(path, builder);
        benchmark::DoNotOptimize(builder.Count());
    }
    state.SetComplexityN(n);
    state.SetBytesProcessed(int64_t(state.iterations()) * dsl.size());
}
BENCHMARK(DslPathologicalLine)
    ->RangeMultiplier(2)
    ->Range(50000, 400000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (g_ratio > 0)
        std::printf("build / (read input + write output) = %.2f (target: at most 1.5)\n", g_ratio);
    return 0;
}
