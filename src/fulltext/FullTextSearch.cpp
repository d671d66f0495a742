/*
 * Answers a full-text query one page at a time, giving each result a snippet cut from its article.
 * Find looks up the query's plain text among the headwords, has the index say which of those
 * entries match, and puts them ahead of the ranked matches. Only the entries that reach the page
 * have their articles read, through one file handle held open by the object.
 */
#include "FullTextSearch.h"

#include "dictionary/Dictionary.h"
#include "dictionary/Exceptions.h"
#include "dictionary/FileLayout.h"
#include "dictionary/PlainText.h"
#include "dictionary/Search.h"

#include <QFileInfo>

#include <algorithm>

namespace brev {

namespace {

// The reader's text as the word list holds headwords: without stress marks, upper case, Е for Ё.
QString AsHeadword(const QString& text)
{
    // Decomposing splits a stressed letter into base and mark, so the mark can be dropped. U+0306
    // and U+0308 stay, or й would become и before the text is composed again.
    const QString decomposed = text.normalized(QString::NormalizationForm_D);
    QString bare;
    for (const QChar c : decomposed) {
        const bool mark = c.category() == QChar::Mark_NonSpacing && c.unicode() != 0x0306 && c.unicode() != 0x0308;
        if (!mark)
            bare += c;
    }
    return NormaliseSearchText(bare.normalized(QString::NormalizationForm_C));
}

} // namespace

QString DictionaryFolder(const Dictionary& dictionary)
{
    return QFileInfo(dictionary.WordListPath()).path();
}

FullTextSearch::FullTextSearch(Dictionary& dictionary)
    : dictionary_(dictionary)
    , index_(DictionaryFolder(dictionary))
    , articles_(dictionary.ArticlePath())
{
    if (!articles_.open(QIODevice::ReadOnly))
        throw EMMFError(QStringLiteral("Ошибка открытия файла"));
}

QString FullTextSearch::Article(qint32 entry)
{
    const qint64 begin = ArticleStart(entry == 0 ? EndOffsetBeforeFirst : qint64(dictionary_.EndOffset(entry - 1)));
    const qint64 end = dictionary_.EndOffset(entry);
    const auto damaged = [&] {
        return Exception(QStringLiteral("Статья %1 повреждена: её начало или конец лежит вне файла статей").arg(entry));
    };
    // Articles are UTF-16, two bytes a unit: a span from 100 to 107 cannot be one.
    if (end < begin || (end - begin) % 2 != 0 || !articles_.seek(begin))
        throw damaged();
    const QByteArray bytes = articles_.read(end - begin);
    if (bytes.size() != end - begin)
        throw damaged();
    return QString::fromUtf16(reinterpret_cast<const char16_t*>(bytes.constData()), bytes.size() / 2);
}

std::vector<qint32> FullTextSearch::HeadwordEntries(const FullTextQuery& query) const
{
    std::vector<qint32> entries;
    const QString headword = AsHeadword(query.plain);
    if (headword.isEmpty())
        return entries;
    std::optional<qint32> found = dictionary_.FindHeadword(headword);
    // With no headword found, the loop starts at Count() and does not run. Otherwise it takes the
    // run of equal headwords, at most 16.
    for (qint32 i = found.value_or(dictionary_.Count()); i < dictionary_.Count() && entries.size() < 16; ++i) {
        if (dictionary_.Headword(i) != headword)
            break;
        entries.push_back(i);
    }
    return entries;
}

std::vector<FullTextResult> FullTextSearch::Find(const FullTextQuery& query, qint64 offset, qint64 limit, qint64* total)
{
    std::vector<FullTextResult> results;
    if (total)
        *total = query.match.isEmpty() ? 0 : -1;
    if (query.match.isEmpty() || limit <= 0)
        return results;
    const std::vector<qint32> headwords = HeadwordEntries(query);
    std::vector<FullTextHit> hits = index_.Among(query, headwords);
    // The headword entries that match take the first places; the ranked rest follows them.
    std::sort(hits.begin(), hits.end(), [](const FullTextHit& a, const FullTextHit& b) { return a.entry < b.entry; });
    const qint64 first = qint64(hits.size());
    std::vector<FullTextHit> page;
    // The offset counts through both groups: with 2 headword hits, offset 1 and limit 10, this
    // takes the second hit, then Ranked is asked for 9 from offset 0.
    for (qint64 k = offset; k < first && qint64(page.size()) < limit; ++k)
        page.push_back(hits[size_t(k)]);
    if (qint64(page.size()) < limit) {
        qint64 others = -1;
        const std::vector<FullTextHit> ranked
            = index_.Ranked(query, headwords, qMax<qint64>(0, offset - first), limit - qint64(page.size()), &others);
        page.insert(page.end(), ranked.begin(), ranked.end());
        // The ranked count leaves out the headword entries, so their matches are added back.
        if (total && others >= 0)
            *total = first + others;
    }
    for (const FullTextHit& hit : page) {
        if (hit.entry >= dictionary_.Count())
            continue;
        const QString plain = HtmlToPlainText(Article(hit.entry));
        results.push_back({ hit.entry, hit.rank, MakeSnippet(plain, query.terms, stemmer_) });
    }
    return results;
}

} // namespace brev
