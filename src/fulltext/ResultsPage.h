#pragma once

#include "Snippet.h"

#include <QString>

#include <vector>

namespace brev {

// One article found: its headword as the word list holds it and the piece of its text that
// matched.
struct ResultLine {
    QString headword;
    Snippet snippet;
};

// The results of a search as a page of the article pane, in the dictionary's own page head: the
// query, the number of articles found, then each article's headword as a brev-lookup link and
// its snippet with the matched words in bold. Each line has the id "r" + its place from 0, so a
// later page can be scrolled to its first new line. When `total` is more than the lines shown, a
// last link asks for the next ones (FullTextMoreLink). Everything taken from outside (the
// query, headwords, snippets) is escaped.
// A page shown before its results are counted (`counted` false) says that there are more than
// `total`; the count comes in later, as FoundText and ShownText in the elements kFoundId and
// kShownId, and the page then reads as one composed with it.
QString ComposeResultsPage(
    const QString& query, qint64 total, const std::vector<ResultLine>& lines, bool counted = true);
QString FoundText(qint64 total, bool counted = true);
QString ShownText(qint64 shown, qint64 total, bool counted = true);

inline constexpr const char* kFoundId = "found";
inline constexpr const char* kShownId = "shown";

// How many results a page shows at once, and how many more each "more" link adds.
inline constexpr qint64 kResultsPerPage = 100;

} // namespace brev
