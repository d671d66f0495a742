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

#include <algorithm>
#include <limits>
#include <vector>

namespace brev {

qint64 DecodeDictdNumber(QStringView text)
{
    if (text.isEmpty())
        return -1;
    qint64 value = 0;
    bool tooLarge = false;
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
        if (value > (std::numeric_limits<qint64>::max() - digit) / 64)
            tooLarge = true;
        else
            value = value * 64 + digit;
    }
    return tooLarge ? -2 : value;
}

namespace {

// The dictionary's own information, which dict hides: 00-database-info, 00-gcide-info,
// 00-web1913-info, and the same under names dictfmt stripped of hyphens (00databaseinfo).
bool IsMetadataKey(QStringView key)
{
    return key.size() > 2 && key.startsWith(u"00")
        && (key[2] == u'-' || (key[2].isLetter() && key[2].unicode() < 0x80));
}

struct IndexEntry {
    qint64 offset;
    qint64 length;
    qint64 line;
    qsizetype wordStart; // in the index bytes
    qsizetype wordBytes;
};

} // namespace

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
    // long; the definitions are then read in the order they lie in the data, which for a dictzip
    // file inflates each chunk once, however the index jumps between them.
    const InputBytes indexInput(indexPath, builder.MaxInflated());
    RandomAccessInput dict(dictPath, builder.MaxInflated());
    const QByteArrayView index = indexInput.Bytes();
    const int source = builder.AddSource(indexPath, DictionaryBuilder::Unit::Line);
    // Without this marker dictfmt folded the keys (lower case, letters, digits and blanks only):
    // the definition's first line then holds the real spelling.
    const bool foldedKeys = !index.contains("00-database-allchars") && !index.contains("00databaseallchars");
    const qsizetype bom = index.startsWith("\xEF\xBB\xBF") ? 3 : 0;
    LineSplitter<char> lines(index.sliced(bom), kMaxHeadwordLine);
    std::vector<IndexEntry> entries;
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
        if (IsMetadataKey(word))
            continue;
        QStringView lengthText = line.sliced(tab2 + 1);
        const qsizetype tab3 = lengthText.indexOf(u'\t'); // some indexes add the original spelling
        if (tab3 >= 0)
            lengthText = lengthText.first(tab3);
        const QStringView offsetText = line.sliced(tab1 + 1, tab2 - tab1 - 1);
        const qint64 offset = DecodeDictdNumber(offsetText);
        const qint64 length = DecodeDictdNumber(lengthText);
        if (offset == -1 || length == -1)
            fail(QStringLiteral("offset or length is not a dictd number"));
        if (offset == -2)
            fail(QStringLiteral("the offset %1 of \"%2\" is too large a number").arg(offsetText, word));
        if (length == -2)
            fail(QStringLiteral("the length %1 of \"%2\" is too large a number").arg(lengthText, word));
        if (offset > dict.Size() || length > dict.Size() - offset)
            fail(QStringLiteral("the definition of \"%1\" lies past the end of %2").arg(word, dictPath));
        if (length > kMaxArticle)
            fail(QStringLiteral("the definition of \"%1\" is longer than %2 MiB").arg(word).arg(kMaxArticle >> 20));
        const qsizetype wordStart = lines.Line().data() - index.data();
        entries.push_back({ offset, length, lineNumber, wordStart, lines.Line().indexOf('\t') });
    }
    // The builder keeps equal headwords in line order, whatever order they come in.
    std::stable_sort(
        entries.begin(), entries.end(), [](const IndexEntry& a, const IndexEntry& b) { return a.offset < b.offset; });
    builder.Reserve(qint64(entries.size()));
    qint64 recoded = 0;
    QString definition;
    // Several keys often share one definition (gcide's "Tamerlane" and "Timur"): it is read and
    // warned about once, and each article body made of it is held once.
    const IndexEntry* last = nullptr;
    std::vector<std::pair<QString, DictionaryBuilder::BodyRef>> bodies; // of the current definition
    for (const IndexEntry& entry : entries) {
        const QString word = QString::fromUtf8(index.sliced(entry.wordStart, entry.wordBytes));
        if (!last || last->offset != entry.offset || last->length != entry.length) {
            bodies.clear();
            // In offset order, nothing before this definition is read again.
            dict.Passed(entry.offset);
            const QByteArrayView bytes = dict.Read(entry.offset, qsizetype(entry.length));
            if (!Utf8::DecodeInto(bytes, definition)) {
                Utf8::Recoded how;
                definition = Utf8::DecodeLenient(bytes, &how);
                const QString where = builder.Where(source, entry.line);
                builder.Warn(how == Utf8::Recoded::Windows1252
                        ? QStringLiteral("%1: the definition of \"%2\" is not valid UTF-8; its stray bytes read as "
                                         "Windows-1252")
                              .arg(where, word)
                        : QStringLiteral("%1: the definition of \"%2\" is not valid UTF-8; its stray bytes replaced "
                                         "with U+FFFD")
                              .arg(where, word));
                ++recoded;
            }
        }
        last = &entry;
        SpelledArticle article = ArticleFromPlainText(word, definition, foldedKeys);
        const auto held
            = std::find_if(bodies.begin(), bodies.end(), [&](const auto& body) { return body.first == article.body; });
        if (held != bodies.end()) {
            builder.AddWithBody(held->second, article.headword, source, entry.line);
        } else if (builder.Add(article.headword, article.body, source, entry.line) && bodies.size() < 8) {
            if (const auto body = builder.LastBody())
                bodies.emplace_back(std::move(article.body), *body);
        }
    }
    dict.Finish();
    if (recoded > 0)
        builder.AddNote(QStringLiteral("%1: %2 definitions not valid UTF-8, read with their stray bytes recoded")
                            .arg(dictPath)
                            .arg(recoded));
}

} // namespace brev
