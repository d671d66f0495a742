/*
 * Turns an article's HTML into plain text in two passes over flat buffers. The first copies runs
 * of text, drops tags, decodes entities and marks block boundaries with line feeds in raw; the
 * second folds blanks and empty lines from raw into out. Both buffers are sized beforehand for the
 * longest possible result and the write pointers are not checked, so a new rule must never write
 * more than the input it consumes allows.
 */
#include "PlainText.h"

#include <QHash>
#include <QRegularExpression>

#include <algorithm>

namespace brev {

namespace {

const QHash<QString, char16_t>& NamedEntities()
{
    static const QHash<QString, char16_t> entities = {
        { QStringLiteral("amp"), u'&' },
        { QStringLiteral("lt"), u'<' },
        { QStringLiteral("gt"), u'>' },
        { QStringLiteral("quot"), u'"' },
        { QStringLiteral("apos"), u'\'' },
        { QStringLiteral("nbsp"), 0x00A0 },
        { QStringLiteral("shy"), 0x00AD },
        { QStringLiteral("ndash"), 0x2013 },
        { QStringLiteral("mdash"), 0x2014 },
        { QStringLiteral("laquo"), 0x00AB },
        { QStringLiteral("raquo"), 0x00BB },
        { QStringLiteral("hellip"), 0x2026 },
        { QStringLiteral("bdquo"), 0x201E },
        { QStringLiteral("ldquo"), 0x201C },
        { QStringLiteral("rdquo"), 0x201D },
        { QStringLiteral("lsquo"), 0x2018 },
        { QStringLiteral("rsquo"), 0x2019 },
        { QStringLiteral("copy"), 0x00A9 },
        { QStringLiteral("reg"), 0x00AE },
        { QStringLiteral("deg"), 0x00B0 },
        { QStringLiteral("middot"), 0x00B7 },
        { QStringLiteral("sect"), 0x00A7 },
        { QStringLiteral("acute"), 0x00B4 },
        { QStringLiteral("times"), 0x00D7 },
        { QStringLiteral("minus"), 0x2212 },
        { QStringLiteral("bull"), 0x2022 },
        { QStringLiteral("thinsp"), 0x2009 },
        { QStringLiteral("ensp"), 0x2002 },
        { QStringLiteral("emsp"), 0x2003 },
        { QStringLiteral("para"), 0x00B6 },
        { QStringLiteral("frac12"), 0x00BD },
        { QStringLiteral("rarr"), 0x2192 },
        { QStringLiteral("larr"), 0x2190 },
        { QStringLiteral("uarr"), 0x2191 },
        { QStringLiteral("darr"), 0x2193 },
        { QStringLiteral("euro"), 0x20AC },
    };
    return entities;
}

// HtmlToPlainText tests br before it calls this, because each br breaks a line while the other
// names share one break in a row.
bool BreaksLine(QStringView tagName)
{
    static const QStringList names = {
        QStringLiteral("br"),
        QStringLiteral("p"),
        QStringLiteral("div"),
        QStringLiteral("li"),
        QStringLiteral("tr"),
        QStringLiteral("h1"),
        QStringLiteral("h2"),
        QStringLiteral("h3"),
        QStringLiteral("h4"),
        QStringLiteral("h5"),
        QStringLiteral("h6"),
        QStringLiteral("ul"),
        QStringLiteral("ol"),
        QStringLiteral("table"),
        QStringLiteral("blockquote"),
        QStringLiteral("dd"),
        QStringLiteral("dt"),
        QStringLiteral("hr"),
    };
    for (const QString& n : names)
        if (tagName.compare(n, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

// Decodes one entity that starts at text[at] == '&'; returns the characters and how many code
// units it took, or nothing when the ampersand starts no entity.
bool DecodeEntity(QStringView text, qsizetype at, QString* out, qsizetype* used)
{
    const qsizetype semi = text.indexOf(u';', at + 1);
    // The limit keeps a bare ampersand from pairing with a semicolon far on in the text. At 12 the
    // name may have up to 11 characters.
    if (semi < 0 || semi - at > 12)
        return false;
    const QStringView name = text.sliced(at + 1, semi - at - 1);
    if (name.startsWith(u'#')) {
        bool ok = false;
        // &#x41; and &#65; both give A. For "&#;" no digits are left, the conversion fails and the
        // ampersand stays as text.
        const uint code = name.size() > 1 && (name[1] == u'x' || name[1] == u'X') ? name.sliced(2).toUInt(&ok, 16)
                                                                                  : name.sliced(1).toUInt(&ok, 10);
        // Zero, surrogates and values past U+10FFFF stand for no character, so such a reference
        // stays in the text as written.
        if (!ok || code == 0 || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
            return false;
        *out = QString::fromUcs4(reinterpret_cast<const char32_t*>(&code), 1);
    } else {
        // The lookup minds case: "&AMP;" is not found and stays as written, like any unknown name.
        const auto it = NamedEntities().constFind(name.toString());
        if (it == NamedEntities().constEnd())
            return false;
        *out = QChar(it.value());
    }
    *used = semi - at + 1;
    return true;
}

} // namespace

// Both passes write through a pointer into text of the greatest length they can make: appending
// a character at a time was most of what this cost, and the full-text index reads every article.
QString HtmlToPlainText(QStringView html)
{
    // Nothing grows: a tag or an entity takes at least as many code units as stand for it.
    QString raw(html.size(), Qt::Uninitialized);
    char16_t* const rawStart = reinterpret_cast<char16_t*>(raw.data());
    char16_t* w = rawStart;
    const auto put = [&](QStringView text) { w = std::copy(text.utf16(), text.utf16() + text.size(), w); };
    const char16_t* const in = html.utf16();
    qsizetype i = 0;
    const qsizetype n = html.size();
    while (i < n) {
        const qsizetype from = i;
        while (i < n && in[i] != u'<' && in[i] != u'&')
            ++i;
        w = std::copy(in + from, in + i, w);
        if (i == n)
            break;
        if (in[i] == u'<') {
            const qsizetype close = html.indexOf(u'>', i + 1);
            // Without a ">" this is no tag: the rest of the input is kept as it stands, with its
            // entities undecoded.
            if (close < 0) {
                put(html.sliced(i));
                break;
            }
            QStringView tag = html.sliced(i + 1, close - i - 1).trimmed();
            // The slash is taken off so that closing tags meet the same checks as opening ones:
            // "<p>a</p>b" makes "\na\nb" here, and the second pass turns that into "a\nb\n".
            const bool closing = tag.startsWith(u'/');
            if (closing)
                tag = tag.sliced(1);
            // The name ends at the first character that is no letter or digit, so "br/" gives br,
            // and a tag that starts with "!" gives an empty name, which breaks no line.
            qsizetype nameEnd = 0;
            while (nameEnd < tag.size() && (tag[nameEnd].isLetterOrNumber()))
                ++nameEnd;
            const QStringView name = tag.first(nameEnd);
            i = close + 1;
            if (name.compare(u"script", Qt::CaseInsensitive) == 0 || name.compare(u"style", Qt::CaseInsensitive) == 0) {
                // An opening tag skips everything through its closing tag, or to the end of the
                // input when there is none. A stray closing tag is only removed.
                if (!closing) {
                    const QString end = QStringLiteral("</") + name.toString();
                    const qsizetype stop = html.indexOf(end, i, Qt::CaseInsensitive);
                    const qsizetype after = stop < 0 ? -1 : html.indexOf(u'>', stop);
                    i = after < 0 ? n : after + 1;
                }
                continue;
            }
            // A run of block boundaries (</div><div>) is one line break; each <br> is its own.
            if (name.compare(u"br", Qt::CaseInsensitive) == 0
                || (BreaksLine(name) && (w == rawStart || w[-1] != u'\n')))
                *w++ = u'\n';
            continue;
        }
        QString decoded;
        qsizetype used = 0;
        if (DecodeEntity(html, i, &decoded, &used)) {
            put(decoded);
            i += used;
            continue;
        }
        *w++ = u'&';
        // Only the ampersand is consumed, so what follows it is scanned as usual: "&<b>" keeps the
        // "&" and still loses the tag.
        ++i;
    }
    const char16_t* const rawEnd = w;

    // Fold blanks within lines, trim each line, and keep at most one empty line in a row. Each
    // line comes out no longer than it went in, with its line break, and the last gains one.
    QString out(qsizetype(rawEnd - rawStart) + 1, Qt::Uninitialized);
    char16_t* const outStart = reinterpret_cast<char16_t*>(out.data());
    char16_t* o = outStart;
    // Starting as if an empty line had gone before drops the empty lines at the head of the text.
    bool lastEmpty = true;
    for (const char16_t* line = rawStart;;) {
        const char16_t* const lineEnd = std::find(line, rawEnd, u'\n');
        char16_t* const folded = o;
        bool blank = false;
        for (const char16_t* at = line; at < lineEnd; ++at) {
            const char16_t ch = *at;
            if (ch == u' ' || ch == u'\t' || ch == u'\r') {
                // A blank is only remembered, and only once the line has text, so those at either
                // end of a line are never written: "  a \t b  " gives "a b". A no-break space is
                // not folded.
                blank = o != folded;
                continue;
            }
            if (blank)
                *o++ = u' ';
            blank = false;
            *o++ = ch;
        }
        if (o == folded) {
            // An empty line is written only after a line with text: "a\n\n\n\nb" comes out as
            // "a\n\nb\n".
            if (!lastEmpty)
                *o++ = u'\n';
            lastEmpty = true;
        } else {
            *o++ = u'\n';
            lastEmpty = false;
        }
        if (lineEnd == rawEnd)
            break;
        line = lineEnd + 1;
    }
    // Raw text that ends in a line feed has one more, empty line after it: "a\n" has become
    // "a\n\n" and is cut back to "a\n". A result that is not empty therefore ends in exactly one
    // line feed.
    while (o - outStart >= 2 && o[-1] == u'\n' && o[-2] == u'\n')
        --o;
    out.truncate(o - outStart);
    return out;
}

} // namespace brev
