// The history file over arbitrary bytes: loading never fails on a readable file and gives the
// lines of the whole text, and saving what was loaded gives back the same entries.
#include "FuzzSupport.h"

#include "dictionary/Exceptions.h"
#include "dictionary/TextCodec.h"
#include "ui/HistoryFile.h"

using namespace brev;

namespace {

bool HasLoneSurrogate(const QString& text)
{
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate())
            ++i;
        else if (text[i].isSurrogate())
            return true;
    }
    return false;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString dir = fuzz::FreshDir(QStringLiteral("history"));
    const QString path = dir + QStringLiteral("/history.trv");
    fuzz::WriteFile(path, QByteArrayView(data, qsizetype(size)));
    QStringList entries;
    try {
        entries = ui::LoadHistoryFile(path);
    } catch (const Exception& e) {
        fuzz::Fail("a history file could not be loaded: " + e.Message().toStdString());
    }
    // Line by line from the bytes, as the text decoded whole and then split.
    QStringList plain;
    const QString text = DecodeText(QByteArrayView(data, qsizetype(size)));
    for (const LineSpan& s : SplitLines(text)) {
        // A longer line is cut, never inside a surrogate pair.
        qsizetype length = qMin(s.length, ui::MaxHistoryEntryLength);
        if (length < s.length && text.at(s.start + length - 1).isHighSurrogate()
            && text.at(s.start + length).isLowSurrogate())
            --length;
        plain.append(text.sliced(s.start, length));
    }
    if (entries != plain)
        fuzz::Fail(
            "a history file reads otherwise than its whole text split into lines, each cut to the longest entry");
    const QString copy = dir + QStringLiteral("/copy.trv");
    ui::SaveHistoryFile(copy, entries);
    const QStringList again = ui::LoadHistoryFile(copy);
    // A lone surrogate has no UTF-8 form; a file that holds one is damaged already.
    const bool lossless = std::none_of(entries.begin(), entries.end(), HasLoneSurrogate);
    if (lossless && again != entries)
        fuzz::Fail("a saved history reads back different");
    if (again.size() != entries.size())
        fuzz::Fail("a saved history reads back with another number of entries");
    return 0;
}
