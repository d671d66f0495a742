// The letter index file over arbitrary bytes: a full record reads as its little-endian numbers,
// anything shorter is the read-beyond-end error.
#include "FuzzSupport.h"

#include "dictionary/Dictionary.h"
#include "dictionary/Exceptions.h"

#include <QDir>
#include <QtEndian>

using namespace brev;

// Reads the file through the dictionary, then compares every range with the same bytes taken
// directly from the input.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString root = fuzz::FreshDir(QStringLiteral("dict"));
    QDir().mkpath(root + QStringLiteral("/brev"));
    fuzz::WriteFile(root + QStringLiteral("/brev/brev.dvc"), QByteArrayView(data, qsizetype(size)));
    Dictionary d;
    d.Root = root;
    try {
        d.ReadLetterIndex();
        // A file longer than the record must load too; the comparison below looks only at the
        // fields of the record.
        if (qint64(size) < LetterIndex::FileSize)
            fuzz::Fail("a short letter index was read without an error");
    } catch (const EInOutError& e) {
        // The one error accepted is reading beyond the end, and only for a file that really is too
        // short.
        if (qint64(size) >= LetterIndex::FileSize || e.ErrorCode != IoCode::ReadBeyondEnd)
            fuzz::Fail("unexpected letter index error: " + e.Message().toStdString());
        return 0;
    }
    if (!d.IndexedMode)
        fuzz::Fail("a letter index was read but the dictionary is not in indexed mode");
    // A slot is a pair of numbers, first and last. Slot 0 is the other range, 1 to 26 the Latin
    // ones and 27 to 58 the Cyrillic ones, so the last number read is 117, at byte 468. Short
    // inputs have left by now, which keeps these reads inside the data.
    const auto field = [&](int k) { return qFromLittleEndian<qint32>(data + 4 * k); };
    const auto same
        = [&](const LetterRange& r, int slot) { return r.First == field(2 * slot) && r.Last == field(2 * slot + 1); };
    bool ok = same(d.LetterIndex.OtherRange, 0);
    for (int k = 0; k < 26; ++k)
        ok = ok && same(d.LetterIndex.LatinRanges[size_t(k)], 1 + k);
    for (int m = 0; m < 32; ++m)
        ok = ok && same(d.LetterIndex.CyrillicRanges[size_t(m)], 27 + m);
    if (!ok)
        fuzz::Fail("the letter index differs from the file's numbers");
    return 0;
}
