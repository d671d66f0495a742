// The word list over arbitrary bytes: the decoding entry points, and the file loaded as the viewer
// loads it, which must agree with them line for line.
#include "FuzzSupport.h"

#include "dictionary/Dictionary.h"
#include "dictionary/Exceptions.h"
#include "dictionary/StrToInt.h"
#include "dictionary/TextCodec.h"

#include <QDir>

using namespace brev;

// Checks the decoding and line splitting by themselves first, then uses their result as the
// expected content of the loaded word list.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArrayView bytes(data, qsizetype(size));
    const QString text = DecodeText(bytes);
    if (text.contains(QChar(u'\0')))
        fuzz::Fail("U+0000 left in the decoded text");
    // After a UTF-16LE mark every further pair of bytes is one code unit, up to a U+0000.
    if (bytes.startsWith("\xFF\xFE") && size % 2 == 0) {
        // The even size leaves whole code units after the mark. FF FE 41 04 00 00 42 00 holds
        // U+0441, U+0000 and U+0042, and must decode to U+0441 alone.
        QString units = fuzz::Utf16Text(bytes.sliced(2));
        const qsizetype nul = units.indexOf(QChar(u'\0'));
        if (nul >= 0)
            units.truncate(nul);
        if (text != units)
            fuzz::Fail("a UTF-16LE word list decodes to other code units than it holds");
    }
    const std::vector<LineSpan> lines = SplitLines(text);
    for (const LineSpan& line : lines) {
        // Comes before the slice, which requires a range inside the text.
        if (line.start < 0 || line.length < 0 || line.start + line.length > text.size())
            fuzz::Fail("a line outside the text");
        const QStringView s = QStringView(text).sliced(line.start, line.length);
        if (s.contains(u'\r') || s.contains(u'\n'))
            fuzz::Fail("a line holds a line break");
    }

    const QString root = fuzz::FreshDir(QStringLiteral("dict"));
    QDir().mkpath(root + QStringLiteral("/brev"));
    fuzz::WriteFile(root + QStringLiteral("/brev/brev.ogl"), bytes);
    Dictionary d;
    d.Root = root;
    try {
        d.LoadWordList();
    } catch (const Exception&) {
        // Loading has no notion of a malformed list: whatever the bytes are, an exception here is
        // a failure.
        fuzz::Fail("a readable word list could not be loaded");
    }
    if (d.Count() != qint32(lines.size()))
        fuzz::Fail("the loaded word list has another number of lines than the text");
    for (qint32 i = 0; i < d.Count(); ++i) {
        const QStringView line = QStringView(text).sliced(lines[size_t(i)].start, lines[size_t(i)].length);
        // The first U+2030 parts the headword from its end offset: with "abc" before it and "12"
        // after it, the name is "abc" and the offset 12. A line without one has an empty headword.
        const qsizetype sep = line.indexOf(QChar(0x2030));
        const QStringView name = sep < 0 ? QStringView() : line.first(sep);
        if (d.Headword(i) != name)
            fuzz::Fail("headword " + std::to_string(i) + " differs from its line");
        bool converts = true;
        qint32 expected = 0;
        try {
            // A separator at position 0 is treated like a missing one: the empty text is
            // converted, not the digits after it.
            expected = StrToInt(sep <= 0 ? QStringView() : line.sliced(sep + 1));
        } catch (const EConvertError&) {
            converts = false;
        }
        try {
            // EndOffset is called before the comparison, so its own exception goes to the handler
            // below. Returning a number where the line's text does not convert is a failure as
            // well.
            if (d.EndOffset(i) != expected || !converts)
                fuzz::Fail("end offset " + std::to_string(i) + " differs from its line");
        } catch (const EConvertError&) {
            // An error is right only if the line's own text was refused too.
            if (converts)
                fuzz::Fail("end offset " + std::to_string(i) + " does not convert, its line's does");
        }
    }
    return 0;
}
