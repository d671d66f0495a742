#pragma once

#include <QHash>
#include <QString>
#include <QStringList>
#include <QStringView>

namespace brev {

class DictionaryBuilder;

// Reads a DSL source: UTF-16LE, UTF-16BE or UTF-8 with a byte-order mark; without one, UTF-16LE
// when the second byte is zero, else UTF-8, or Windows-1251 when the bytes are not valid UTF-8
// (with a note); #NAME and the other # headers, {{comments}},
// cards of one or more headword lines followed by indented body lines. Each headword of a card
// becomes an entry with the card's body. Raises BuildError naming the file and line. Returns the
// dictionary's #NAME, or an empty text.
// The labels of [p] tags are explained by the cards of `abbreviations` (a DSL file whose headwords
// are the labels and bodies their expansions) when given, else of NAME_abrv.dsl beside the input
// when there is one.
QString ImportDsl(const QString& path, DictionaryBuilder& builder, const QString& abbreviations = {});

// The parts of DSL the importer is made of, for the tests.
namespace dsl {
// A headword line: escapes resolved and the {unsorted} parts taken out of the headword; optional
// (…) parts make a spelling with and one without each ("colo(u)r": colour, color), in `variants`,
// the one with all of them first and in `headword`; display is the whole text as the dictionary
// shows it.
struct Headword {
    QString headword;
    QStringList variants;
    QString display;
    QString markup; // the line with its DSL tags and escapes, without the {} braces
};
Headword ParseHeadword(QStringView line);
// A body line as HTML: DSL tags as HTML, media dropped, tags left open closed at the line's end,
// ~ replaced by the headword, the text escaped. [*] secondary text becomes a folded section that
// a click on » unfolds (the page's pod_cat script, its line and zag classes); sections counts
// them within the card, for their ids.
// With abbreviations, a [p]label[/p] that they explain gets the expansion as its tooltip.
using Abbreviations = QHash<QString, QString>;
QString BodyLineToHtml(
    QStringView line, QStringView headword, int& sections, const Abbreviations* abbreviations = nullptr);
// The headword as the card's heading shows it: its tags as HTML ([']о[/'] as о and U+0301), the
// text escaped.
QString HeadwordToHtml(const Headword& headword);
// A headword line with each ~ replaced by the card's first headword, escaped as headword text.
QString ExpandTilde(QStringView line, QStringView headword);
} // namespace dsl

} // namespace brev
