/*
 * Cuts a short piece out of an article's text where the query's words are densest, and renders it
 * as HTML. MakeSnippet has the stemmer split the text into words, marks those that match, slides a
 * window over them and copies the best one with the places of its matches. ToHtml later puts the
 * tags at those places. Word positions are byte offsets into the UTF-8 copy, while marks count
 * QString's UTF-16 units, so the two must not be mixed.
 */
#include "Snippet.h"

#include "Words.h"

#include <QByteArray>

#include <algorithm>

namespace brev {

namespace {

struct Word {
    int begin;
    int end;
    bool matched;
};

bool Matches(std::string_view stem, const std::vector<QueryTerm>& terms)
{
    for (const QueryTerm& term : terms) {
        for (size_t k = 0; k < term.stems.size(); ++k) {
            const std::string& s = term.stems[k];
            // Only the last stem of a prefix term matches by its beginning: with the stems red and
            // app, appl matches but redder does not.
            if (stem == s || (term.prefix && k + 1 == term.stems.size() && stem.substr(0, s.size()) == s))
                return true;
        }
    }
    return false;
}

// Quotes are left as they are, so the result suits the text of an element, not an attribute's
// value.
void AppendEscaped(QString& out, QStringView text)
{
    for (QChar c : text) {
        if (c == u'&')
            out += QStringLiteral("&amp;");
        else if (c == u'<')
            out += QStringLiteral("&lt;");
        else if (c == u'>')
            out += QStringLiteral("&gt;");
        else
            out += c;
    }
}

} // namespace

QString Snippet::ToHtml() const
{
    QString html;
    qsizetype at = 0;
    // Needs marks in ascending order without overlap, as MakeSnippet makes them: each step copies
    // the text from the end of the last mark to the start of this one.
    for (const auto& [start, length] : marks) {
        AppendEscaped(html, QStringView(text).sliced(at, start - at));
        html += QStringLiteral("<b>");
        AppendEscaped(html, QStringView(text).sliced(start, length));
        html += QStringLiteral("</b>");
        at = start + length;
    }
    AppendEscaped(html, QStringView(text).sliced(at));
    return html;
}

Snippet MakeSnippet(QStringView plain, const std::vector<QueryTerm>& terms, WordStemmer& stemmer, int words)
{
    const QByteArray utf8 = plain.toUtf8();
    const std::string_view bytes(utf8.constData(), size_t(utf8.size()));
    std::vector<Word> found;
    // Stemming is the costly part; a word can only match when it begins as a term's stem does
    // (the stemmers cut endings, and change no more than a stem's last letter).
    std::vector<std::string> starts;
    for (const QueryTerm& term : terms)
        for (const std::string& stem : term.stems)
            starts.push_back(stem.substr(0, std::min<size_t>(stem.size(), stem.front() & 0x80 ? 2 : 1)));
    const auto wanted = [&](std::string_view folded) {
        return std::any_of(starts.begin(), starts.end(), [&](const std::string& s) { return folded.starts_with(s); });
    };
    stemmer.Split(
        bytes,
        [&](std::string_view stem, int begin, int end) {
            // A word that `wanted` turns down still arrives, with an empty stem: it counts towards
            // the stretch's length but cannot match.
            found.push_back({ begin, end, !stem.empty() && Matches(stem, terms) });
            return true;
        },
        wanted);
    Snippet snippet;
    // Past this point there is at least one word and `span` is at least 1, which the index
    // arithmetic below relies on.
    if (found.empty() || words <= 0)
        return snippet;
    // The first stretch of `words` words with the most matches.
    const size_t span = std::min(found.size(), size_t(words));
    size_t best = 0, bestCount = 0, count = 0;
    // `count` holds the matches among the last `span` words. With 40 words, a span of 24 and one
    // match at word 30, the count first rises at i = 30 and `best` becomes 7. With no match `best`
    // stays 0, and the snippet is the start of the text.
    for (size_t i = 0; i < found.size(); ++i) {
        count += found[i].matched ? 1 : 0;
        if (i >= span)
            count -= found[i - span].matched ? 1 : 0;
        if (i + 1 >= span && count > bestCount) {
            bestCount = count;
            best = i + 1 - span;
        }
    }
    // A little context before the first match, unless the stretch starts the text.
    if (found[best].matched)
        for (int k = 0; k < 3 && best > 0 && !found[best + span - 1].matched; ++k)
            --best;
    const size_t last = best + span - 1;

    const auto piece
        = [&](int from, int to) { return QString::fromUtf8(bytes.data() + from, to - from).replace(u'\n', u' '); };
    if (best > 0)
        snippet.text += QStringLiteral("… ");
    int at = found[best].begin;
    for (size_t i = best; i <= last; ++i) {
        if (!found[i].matched)
            continue;
        snippet.text += piece(at, found[i].begin);
        const QString word = piece(found[i].begin, found[i].end);
        // The mark's start is the length of the text before the word goes in, so this has to come
        // before the append.
        snippet.marks.emplace_back(snippet.text.size(), word.size());
        snippet.text += word;
        at = found[i].end;
    }
    // The stretch ends with its last word's own punctuation, up to the next blank.
    int end = found[last].end;
    // The next word's start stops it as well, so in red-blue cut after red only the hyphen is
    // added. It stops at a blank, a word or the end of the text, so it does not split a UTF-8
    // character.
    while (end < int(bytes.size()) && bytes[size_t(end)] != ' ' && bytes[size_t(end)] != '\n'
        && (last + 1 >= found.size() || end < found[last + 1].begin))
        ++end;
    snippet.text += piece(at, end);
    if (last + 1 < found.size())
        snippet.text += QStringLiteral(" …");
    return snippet;
}

} // namespace brev
