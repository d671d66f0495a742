#pragma once

#include <QString>

namespace brev {

class DictionaryBuilder;

// Reads a dictd dictionary: the .index file (HEADWORD<TAB>OFFSET<TAB>LENGTH, the numbers in
// dictd's base64) and the .dict or .dict.dz beside it, given the .index path or the base name.
// The dictionary's own entries (00-database-*, 00-gcide-info...) are skipped; definitions are
// UTF-8 plain text, and one with stray bytes of another encoding is kept with a warning (see
// Utf8::DecodeLenient). Raises BuildError naming the file and line.
void ImportDictd(const QString& path, DictionaryBuilder& builder);

// (Named by NAME, NAME.index, NAME.dict or NAME.dict.dz alike.)

// dictd's base64 number ("A".."Z", "a".."z", "0".."9", "+", "/", most significant first); -1
// when the text is empty or holds another character, -2 when it is a number past 63 bits.
qint64 DecodeDictdNumber(QStringView text);

} // namespace brev
