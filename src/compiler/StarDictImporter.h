#pragma once

#include <QString>

namespace brev {

class DictionaryBuilder;

// Reads a StarDict dictionary from its .ifo file and the .idx (or .idx.gz), .dict (or .dict.dz)
// and, when present, .syn files beside it: 32- or 64-bit offsets (idxoffsetbits), with or without
// sametypesequence. The text types become the article: m, t and y as escaped plain text, h, g and
// x passed through as markup; other types are skipped. Each synonym becomes an entry with the
// article of its word. Raises BuildError naming the file and the entry. Returns the bookname.
QString ImportStarDict(const QString& ifoPath, DictionaryBuilder& builder);

} // namespace brev
