#pragma once

#include <QString>

namespace brev {

class DictionaryBuilder;

// One card a line, HEADWORD<TAB>ARTICLE-HTML, UTF-8 (a leading mark is dropped); in the article
// \n, \t and \\ stand for a line break (<br>), a tab and a backslash. Blank lines are skipped. The
// article is the headword, a blank and the HTML. Raises BuildError naming the file and line.
void ImportTsv(const QString& path, DictionaryBuilder& builder);

} // namespace brev
