#pragma once

#include <QByteArrayView>
#include <QString>
#include <QStringView>

namespace brev {

// &, < and > as entities (and " when quoting an attribute).
void AppendEscapedHtml(QString& out, QStringView text, bool attribute = false);
QString EscapeHtml(QStringView text);

// Plain text as HTML: escaped, line breaks as <br>, the blanks that indent a line as no-break
// spaces, U+00A0 (a tab as four), so that numbered senses keep their layout.
QString PlainTextToHtml(QStringView text);

// Pango markup (StarDict's type g) as HTML: line breaks as <br>; <b>, <i>, <u>, <s>, <sub>,
// <sup>, <big>, <small> and <tt> kept; <span> with foreground, background, weight, style, size and
// underline as inline CSS, each value checked (colours as names or #RGB codes); entities kept.
// Other tags and stray '<' are shown as text. Tags left open are closed at the end.
QString PangoToHtml(QStringView markup);

// How deep the elements of HTML nest at their deepest, counted roughly in one pass: a start tag
// ('<' and a letter) is one level in, an end tag ("</") one out, never below zero; a tag closed
// by "/>" and the elements that hold nothing (br, img, hr, ...) count for neither. Comments and
// '<' inside attribute values are not told apart: a count for spotting absurd pages, not a
// parser.
int MarkupDepth(QStringView html);
int MarkupDepth(QByteArrayView utf8);

// Whether a colour is a name or a #RGB code that cannot break out of an attribute or a style.
bool SafeColour(QStringView colour);

// A link that looks the word up in the viewer, as a double-click on it does:
// <a class="ref" href="brev-lookup:WORD">WORD</a>, the word trimmed; in the address its ASCII
// punctuation is percent-encoded and other letters stay as they are; in the text it is escaped.
QString LookupLink(QStringView word);

// A key folded as dictd folds its index keys when the database is not built with all characters:
// lower case, only letters, digits and blanks, runs of blanks as one, no blanks at the ends.
QString FoldDictdKey(QStringView text);

// A headword and its article from a plain-text definition, as dictd and StarDict hold them. When
// the definition begins with the headword (a line such as "book /buk/"), that spelling opens the
// article and the rest follows; otherwise the headword opens it and the definition follows on the
// next line. With `foldedKey` the headword is a dictd key that may have lost its case and
// punctuation ("adams apple"): when the key is in folded form, the start of the definition's
// first line whose dictd folding is the key ("Adam's apple") is then the spelling.
struct SpelledArticle {
    QString headword;
    QString body;
    bool spelledByText = false; // the headword is the definition's own spelling
};
SpelledArticle ArticleFromPlainText(QStringView headword, QStringView definition, bool foldedKey = false);

} // namespace brev
