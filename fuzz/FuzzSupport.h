#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

// Helpers shared by the fuzz targets: a private scratch folder per process, files written from
// the fuzzer's bytes, and the split of one input into several files.
namespace brev::fuzz {

// A folder of this process's scratch folder, emptied and created afresh.
QString FreshDir(const QString& name);

void WriteFile(const QString& path, QByteArrayView bytes);

// The bytes as one gzip member, as .gz and .dz files hold them.
QByteArray Gzip(QByteArrayView bytes);
// The bytes as dictzip writes them: chunks of `chunkLength` bytes (1 to 65535) compressed each on
// its own, their sizes in the header's "RA" field, the deflate data ended after the last chunk.
QByteArray Dictzip(QByteArrayView bytes, int chunkLength);

// The parts of an input that stands for several files, separated by the line "--8<--"; at most
// `count` parts, the last one keeping any further separators.
std::vector<QByteArrayView> SplitParts(QByteArrayView input, size_t count);

// The bytes as UTF-16 code units (an odd last byte is dropped): any text, lone surrogates and
// U+0000 included.
QString Utf16Text(QByteArrayView bytes);

// Runs brevdict in-process; returns its exit code and stores what it wrote.
struct RunResult {
    int code;
    std::string out;
    std::string err;
};
RunResult RunBrevdict(const QStringList& args);

// Builds a dictionary from the inputs with brevdict build and, when the build succeeds, requires
// that the result passes brevdict check. Any other outcome than a clean build or a build error
// aborts, so the fuzzer records the input.
void BuildAndCheck(const QString& format, const QStringList& inputs);

// Prints the message and aborts: the fuzzer keeps the input that led here.
[[noreturn]] void Fail(const std::string& what);

} // namespace brev::fuzz
