/*
 * Carries the bytes of one input to the code under test: they are split into parts, optionally
 * compressed, written to a scratch folder, and given to brevdict, whose exit code decides whether
 * the input passes. The scratch folder is made on first use and shared by all later calls in the
 * process. Folders inside it are reused by name, so a second FreshDir with the same name deletes
 * what the first one held. Helpers report trouble through Fail, which does not return, so their
 * callers have no errors to handle.
 */
#include "FuzzSupport.h"

#include "cli/Brevdict.h"

#include <QDir>
#include <QFileInfo>

#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <sstream>
#include <unistd.h>
#include <zlib.h>

namespace brev::fuzz {

namespace {

// The static initialiser makes the folder once per process. It is removed by an exit handler,
// which abort does not run, so a process stopped by Fail leaves its folder behind.
QString ScratchRoot()
{
    static const QString root = [] {
        QByteArray pattern = qgetenv("TMPDIR");
        // Memory where there is some: a build syncs its files, which on a disk costs more than
        // the work being fuzzed.
        if (pattern.isEmpty())
            pattern = QFileInfo(QStringLiteral("/dev/shm")).isWritable() ? "/dev/shm" : "/tmp";
        // mkdtemp replaces the six X's in place, so the path is read back from the pattern only
        // after the call.
        pattern += "/brev-fuzz-XXXXXX";
        if (!::mkdtemp(pattern.data()))
            Fail("cannot create a scratch folder");
        const QString path = QString::fromLocal8Bit(pattern);
        // atexit takes a plain function, which cannot capture the path, hence the static. It is
        // constructed before the handler is registered and is therefore destroyed after the
        // handler has run.
        static QString removeAtExit = path;
        std::atexit([] { QDir(removeAtExit).removeRecursively(); });
        return path;
    }();
    return root;
}

} // namespace

void Fail(const std::string& what)
{
    std::fprintf(stderr, "fuzz check failed: %s\n", what.c_str());
    std::abort();
}

QString FreshDir(const QString& name)
{
    const QString path = ScratchRoot() + u'/' + name;
    QDir dir(path);
    if (dir.exists())
        dir.removeRecursively();
    if (!QDir().mkpath(path))
        Fail("cannot create " + path.toStdString());
    return path;
}

// The folder must exist already. Empty input skips the loop and leaves an empty file, and an
// existing file is cut to nothing first.
void WriteFile(const QString& path, QByteArrayView bytes)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0)
        Fail("cannot write " + path.toStdString());
    qsizetype done = 0;
    // write may take fewer bytes than it was offered, so the loop goes on from where the last call
    // stopped.
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, size_t(bytes.size() - done));
        if (n <= 0)
            Fail("cannot write " + path.toStdString());
        done += n;
    }
    ::close(fd);
}

QByteArray Gzip(QByteArrayView bytes)
{
    z_stream z {};
    // Adding 16 to the window bits makes zlib write the gzip header and trailer itself.
    if (deflateInit2(&z, Z_BEST_SPEED, Z_DEFLATED, 16 + MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        Fail("deflateInit2");
    // deflateBound gives room for the whole result in a single Z_FINISH call, so any answer but
    // Z_STREAM_END is a failure.
    QByteArray out(qsizetype(deflateBound(&z, uLong(bytes.size()))), Qt::Uninitialized);
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data()));
    z.avail_in = uInt(bytes.size());
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = uInt(out.size());
    if (deflate(&z, Z_FINISH) != Z_STREAM_END)
        Fail("deflate");
    out.truncate(qsizetype(z.total_out));
    deflateEnd(&z);
    return out;
}

QByteArray Dictzip(QByteArrayView bytes, int chunkLength)
{
    z_stream z {};
    // Negative window bits give raw deflate data; the gzip header and trailer are put together by
    // hand below, because the chunk table has to go into the header.
    if (deflateInit2(&z, Z_BEST_SPEED, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        Fail("deflateInit2");
    QByteArray data;
    QByteArray sizes;
    const auto put16 = [](QByteArray& out, qsizetype value) {
        out.append(char(value & 0xFF));
        out.append(char((value >> 8) & 0xFF));
    };
    qsizetype at = 0;
    // Runs at least once, so empty input still gives one chunk, of no bytes. Ten bytes in chunks
    // of 4 give 4, 4 and 2; eight bytes give 4 and 4 with no empty chunk after them.
    do {
        const qsizetype size = qMin<qsizetype>(chunkLength, bytes.size() - at);
        const bool last = at + size >= bytes.size();
        QByteArray out(qsizetype(deflateBound(&z, uLong(size))) + 64, Qt::Uninitialized);
        z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data() + at));
        z.avail_in = uInt(size);
        z.next_out = reinterpret_cast<Bytef*>(out.data());
        z.avail_out = uInt(out.size());
        // A full flush ends the chunk on a byte boundary and forgets the earlier data, so a reader
        // can start inflating at any chunk. Input left over would mean that the output buffer was
        // too small.
        if (deflate(&z, Z_FULL_FLUSH) != Z_OK || z.avail_in != 0)
            Fail("deflate");
        const qsizetype produced = out.size() - qsizetype(z.avail_out);
        // The table has 16 bits for each compressed size; a larger one would be stored cut.
        if (produced > 0xFFFF)
            Fail("dictzip chunk too large");
        put16(sizes, produced);
        data.append(out.constData(), produced);
        at += size;
        if (last)
            break;
    } while (true);
    // The end of the deflate data, outside the table, as dictzip writes it.
    char end[64];
    z.next_in = nullptr;
    z.avail_in = 0;
    z.next_out = reinterpret_cast<Bytef*>(end);
    z.avail_out = sizeof end;
    if (deflate(&z, Z_FINISH) != Z_STREAM_END)
        Fail("deflate");
    data.append(end, qsizetype(sizeof end - z.avail_out));
    deflateEnd(&z);

    const qsizetype count = sizes.size() / 2;
    // The length is given because the literal holds zero bytes, at which it would otherwise end.
    QByteArray out("\x1F\x8B\x08\x04\0\0\0\0\x02\x03", 10);
    // The outer length counts the two letters, the inner length field and what follows it; the
    // inner one counts three 16-bit numbers and the table. Three chunks give 16 and 12.
    put16(out, 10 + 2 * count);
    out += "RA";
    put16(out, 6 + 2 * count);
    put16(out, 1);
    put16(out, chunkLength);
    put16(out, count);
    out += sizes + data;
    // The trailer describes the uncompressed bytes, low byte first: a size of 300 is written as 2C
    // 01 00 00.
    const uLong crc = crc32(0, reinterpret_cast<const Bytef*>(bytes.data()), uInt(bytes.size()));
    for (const quint32 value : { quint32(crc), quint32(bytes.size()) })
        for (int shift = 0; shift < 32; shift += 8)
            out.append(char((value >> shift) & 0xFF));
    return out;
}

// The parts are views into the caller's bytes and live no longer than those. There is at least one
// part, and the separator needs its line break on both sides, so one at the very start of the
// input is not seen.
std::vector<QByteArrayView> SplitParts(QByteArrayView input, size_t count)
{
    static constexpr QByteArrayView separator("\n--8<--\n");
    std::vector<QByteArrayView> parts;
    while (parts.size() + 1 < count) {
        const qsizetype at = input.indexOf(separator);
        if (at < 0)
            break;
        parts.push_back(input.first(at));
        input = input.sliced(at + separator.size());
    }
    parts.push_back(input);
    return parts;
}

QString Utf16Text(QByteArrayView bytes)
{
    QString text(bytes.size() / 2, Qt::Uninitialized);
    // Low byte first: 41 04 becomes U+0441. Without the uchar casts a byte from 0x80 up could be
    // sign-extended and spoil the other half.
    for (qsizetype i = 0; i < text.size(); ++i)
        text[i] = QChar(char16_t(uchar(bytes[2 * i]) | uchar(bytes[2 * i + 1]) << 8));
    return text;
}

RunResult RunBrevdict(const QStringList& args)
{
    std::ostringstream out;
    std::ostringstream err;
    // -C changes the process's folder; the fuzzer's own paths may be relative to it.
    const QString folder = QDir::currentPath();
    const int code = cli::Run(args, { out, err, false });
    QDir::setCurrent(folder);
    return { code, out.str(), err.str() };
}

// Empties the "out" folder before building, so the inputs must lie in another one.
void BuildAndCheck(const QString& format, const QStringList& inputs)
{
    const QString output = FreshDir(QStringLiteral("out"));
    const RunResult build = RunBrevdict(QStringList { QStringLiteral("build"), QStringLiteral("--from"), format }
        + inputs + QStringList { QStringLiteral("-o"), output });
    // A refused source is an expected outcome and ends the input quietly; any other exit code but
    // success aborts.
    if (build.code == cli::ExitFailure)
        return; // bad input, said in a message
    if (build.code != cli::ExitOk)
        Fail("build exited " + std::to_string(build.code) + ": " + build.err);
    const RunResult check = RunBrevdict({ QStringLiteral("-C"), output, QStringLiteral("check") });
    if (check.code != cli::ExitOk)
        Fail("the built dictionary fails its check (exit " + std::to_string(check.code) + "):\n" + check.out
            + check.err);
}

} // namespace brev::fuzz
