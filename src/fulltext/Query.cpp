/*
 * Turns what the reader typed into an FTS5 match expression and, beside it, the stems to highlight
 * and a plain text. Terms cuts the input into words and phrases with their minus and star flags;
 * TranslateQuery drops those in which the stemmer finds no word, quotes the rest and joins them.
 * Excluded terms go into the expression only, not into the highlights or the plain text.
 */
#include "Query.h"

#include "Words.h"

#include <QStringList>

namespace brev {

namespace {

struct Term {
    QString text;
    bool exclude = false;
    bool prefix = false;
};

bool IsBlank(QChar c)
{
    return c.isSpace() || c.unicode() < 0x20;
}

std::vector<Term> Terms(QStringView input)
{
    std::vector<Term> terms;
    qsizetype i = 0;
    const qsizetype n = input.size();
    while (i < n) {
        if (IsBlank(input[i])) {
            ++i;
            continue;
        }
        // Signs and stars are read outside the text, so -"red fox"* gives the text red fox with
        // both flags set.
        Term term;
        while (i < n && input[i] == u'-') {
            term.exclude = true;
            ++i;
        }
        if (i < n && input[i] == u'"') {
            // A phrase runs to the next quote, or to the end when it has none.
            const qsizetype close = input.indexOf(u'"', i + 1);
            const qsizetype end = close < 0 ? n : close;
            term.text = input.sliced(i + 1, end - i - 1).toString();
            i = close < 0 ? n : close + 1;
        } else {
            const qsizetype start = i;
            // A quote also ends a bare word: ab"cd" makes two terms, ab and cd.
            while (i < n && !IsBlank(input[i]) && input[i] != u'"')
                ++i;
            term.text = input.sliced(start, i - start).toString();
        }
        while (i < n && input[i] == u'*') {
            term.prefix = true;
            ++i;
        }
        // A bare word takes its stars in with it: cat* is read whole above and cut to cat here.
        while (term.text.endsWith(u'*')) {
            term.prefix = true;
            term.text.chop(1);
        }
        terms.push_back(term);
    }
    return terms;
}

QString Quoted(const QString& text)
{
    QString quoted = text;
    quoted.replace(u'"', QStringLiteral("\"\""));
    // A control character (a NUL above all) would end or bend the query text; it only separates.
    for (QChar& c : quoted)
        if (c.unicode() < 0x20)
            c = u' ';
    return u'"' + quoted + u'"';
}

} // namespace

FullTextQuery TranslateQuery(QStringView input, WordStemmer& stemmer)
{
    FullTextQuery query;
    QStringList include, exclude, plain;
    for (const Term& term : Terms(input)) {
        std::vector<std::string> stems = stemmer.Stems(term.text);
        // Punctuation alone is no term: FTS5 would see an empty phrase.
        if (stems.empty())
            continue;
        // The star goes outside the quotes, as FTS5 reads one inside them as text.
        const QString fts = Quoted(term.text) + (term.prefix ? QStringLiteral(" *") : QString());
        if (term.exclude) {
            exclude.append(fts);
            continue;
        }
        include.append(fts);
        plain.append(term.text.simplified());
        query.terms.push_back({ std::move(stems), term.prefix });
    }
    query.plain = plain.join(u' ');
    // FTS5's NOT needs a left side, so exclusions alone make no expression.
    if (include.isEmpty())
        return query;
    query.match = include.join(QStringLiteral(" AND "));
    // For a b -c -d this gives ("a" AND "b") NOT ("c" OR "d"). One arg call fills both places, so
    // a %2 the reader typed stays as typed.
    if (!exclude.isEmpty())
        query.match = QStringLiteral("(%1) NOT (%2)").arg(query.match, exclude.join(QStringLiteral(" OR ")));
    return query;
}

} // namespace brev
