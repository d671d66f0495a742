#include "TsvImporter.h"

#include "BuildError.h"
#include "DictionaryBuilder.h"
#include "InputFile.h"

#include "dictionary/Search.h"

#include <cstring>

namespace brev {

void ImportTsv(const QString& path, DictionaryBuilder& builder)
{
    const int source = builder.AddSource(path, DictionaryBuilder::Unit::Line);
    // Each line is rewritten in place into its article (headword, blank, unescaped HTML), which
    // is never longer than the line, so the articles need no copy of their own.
    const int block = builder.AdoptText(DecodeUtf8Strict(ReadInputFile(path), path));
    char16_t* text = builder.AdoptedData(block);
    const QStringView all(text, builder.AdoptedSize(block));
    qint64 lineNumber = 0;
    qsizetype from = 0;
    while (from < all.size()) {
        ++lineNumber;
        qsizetype end = all.indexOf(u'\n', from);
        if (end < 0)
            end = all.size();
        const qsizetype lineStart = from;
        QStringView line = all.sliced(from, end - from);
        from = end + 1;
        if (line.endsWith(u'\r'))
            line.chop(1);
        if (line.trimmed().isEmpty())
            continue;
        const qsizetype tab = line.indexOf(u'\t');
        if (tab < 0)
            throw BuildError(QStringLiteral("%1: no tab between headword and article").arg(builder.Where(source, lineNumber)));
        const QStringView head = TrimControl(line.first(tab));
        const qsizetype headStart = head.data() - line.data();
        const qsizetype headLength = head.size();
        char16_t* out = text + lineStart;
        if (headStart > 0)
            std::memmove(out, out + headStart, size_t(headLength) * 2);
        qsizetype w = headLength;
        out[w++] = u' ';
        for (qsizetype r = tab + 1; r < line.size(); ++r) {
            char16_t c = line[r].unicode();
            if (c == u'\\' && r + 1 < line.size()) {
                const char16_t next = line[r + 1].unicode();
                if (next == u'n' || next == u't' || next == u'\\') {
                    c = next == u'n' ? u'\n' : next == u't' ? u'\t' : u'\\';
                    ++r;
                }
            }
            out[w++] = c;
        }
        builder.AddAdopted(block, lineStart, w, headLength, source, lineNumber);
    }
}

}  // namespace brev
