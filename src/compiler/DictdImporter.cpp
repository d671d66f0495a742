#include "DictdImporter.h"

#include "BuildError.h"
#include "DictionaryBuilder.h"
#include "HtmlText.h"
#include "InputFile.h"
#include "InputKind.h"
#include "InputLimits.h"
#include "LineSplitter.h"
#include "RandomAccessInput.h"
#include "Utf8.h"

#include <QFileInfo>

namespace brev {

qint64 DecodeDictdNumber(QStringView text)
{
    if (text.isEmpty() || text.size() > 10) // 10 digits: 60 bits
        return -1;
    qint64 value = 0;
    for (QChar c : text) {
        const char16_t u = c.unicode();
        int digit;
        if (u >= u'A' && u <= u'Z')
            digit = u - u'A';
        else if (u >= u'a' && u <= u'z')
            digit = 26 + (u - u'a');
        else if (u >= u'0' && u <= u'9')
            digit = 52 + (u - u'0');
        else if (u == u'+')
            digit = 62;
        else if (u == u'/')
            digit = 63;
        else
            return -1;
        value = value * 64 + digit;
    }
    return value;
}

void ImportDictd(const QString& path, DictionaryBuilder& builder)
{
    const QString base = DictdBase(path);
    const QString indexPath = base + QStringLiteral(".index");
    QString dictPath = base + QStringLiteral(".dict.dz");
    if (!QFileInfo(dictPath).isFile())
        dictPath = base + QStringLiteral(".dict");
    if (!QFileInfo(dictPath).isFile())
        throw BuildError(
            QStringLiteral("%1: no %2.dict or %2.dict.dz beside it").arg(indexPath, QFileInfo(base).fileName()));

    // The index stays in its mapping and is read a line at a time, each at most a headword line
    // long; each definition is read where it lies in the data.
    const InputBytes indexInput(indexPath, builder.MaxInflated());
    RandomAccessInput dict(dictPath, builder.MaxInflated());
    const QByteArrayView index = indexInput.Bytes();
    const int source = builder.AddSource(indexPath, DictionaryBuilder::Unit::Line);
    // Without this marker dictfmt folded the keys (lower case, letters, digits and blanks only):
    // the definition's first line then holds the real spelling.
    const bool foldedKeys = !index.contains("00-database-allchars") && !index.contains("00databaseallchars");
    LineSplitter<char> lines(index.sliced(index.startsWith("\xEF\xBB\xBF") ? 3 : 0), kMaxHeadwordLine);
    while (lines.Next()) {
        const qint64 lineNumber = lines.Number();
        if (lines.TooLong())
            throw BuildError(QStringLiteral("%1: a line longer than %2 MiB")
                                 .arg(builder.Where(source, lineNumber))
                                 .arg(kMaxHeadwordLine >> 20));
        if (lines.Line().isEmpty())
            continue;
        const QString text = Utf8::Decode(lines.Line(), builder.Where(source, lineNumber));
        const QStringView line(text);
        const auto fail = [&](const QString& why) {
            throw BuildError(QStringLiteral("%1: %2").arg(builder.Where(source, lineNumber), why));
        };
        const qsizetype tab1 = line.indexOf(u'\t');
        const qsizetype tab2 = tab1 < 0 ? -1 : line.indexOf(u'\t', tab1 + 1);
        if (tab2 < 0)
            fail(QStringLiteral("not HEADWORD, OFFSET and LENGTH separated by tabs"));
        const QStringView word = line.first(tab1);
        // The dictionary's own information, under names dictfmt may have stripped of hyphens.
        if (word.startsWith(u"00-database-") || word.startsWith(u"00database"))
            continue;
        QStringView lengthText = line.sliced(tab2 + 1);
        const qsizetype tab3 = lengthText.indexOf(u'\t'); // some indexes add the original spelling
        if (tab3 >= 0)
            lengthText = lengthText.first(tab3);
        const qint64 offset = DecodeDictdNumber(line.sliced(tab1 + 1, tab2 - tab1 - 1));
        const qint64 length = DecodeDictdNumber(lengthText);
        if (offset < 0 || length < 0)
            fail(QStringLiteral("offset or length is not a dictd number"));
        if (offset > dict.Size() || length > dict.Size() - offset)
            fail(QStringLiteral("the definition of \"%1\" lies past the end of %2").arg(word, dictPath));
        if (length > kMaxArticle)
            fail(QStringLiteral("the definition of \"%1\" is longer than %2 MiB").arg(word).arg(kMaxArticle >> 20));
        const QByteArrayView bytes = dict.Read(offset, qsizetype(length));
        if (Utf8::FirstBad(bytes) >= 0)
            fail(QStringLiteral("the definition of \"%1\" is not valid UTF-8").arg(word));
        const QString definition = QString::fromUtf8(bytes);
        const SpelledArticle article = ArticleFromPlainText(word, definition, foldedKeys);
        builder.Add(article.headword, article.body, source, lineNumber);
    }
    dict.Finish();
}

} // namespace brev
