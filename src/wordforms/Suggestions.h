#pragma once

#include <QString>
#include <QStringView>

#include <QtGlobal>

#include <atomic>
#include <mutex>
#include <optional>
#include <vector>

namespace brev {

class Dictionary;
class WordForms;

// The headwords a reader may have meant by a text that finds nothing, not even through WordForms:
//
// 1. headwords within a Damerau–Levenshtein distance (adjacent transpositions counted as one
//    edit) of 2 of the text, closer first, compared as the search compares them and without
//    stress marks (SuggestionKey);
// 2. Hunspell's spelling suggestions for the text that are headwords, or whose dictionary forms
//    are;
// 3. when the text has no Cyrillic letter, the same for the keys on the Russian layout (Hunspell
//    only when step 1 found nothing for the text as it stands): the
//    headword that reading is, then 1 and 2 on it.
//
// Within a step, ties go by headword order; a headword comes once, at its first place.
//
// The distances go through an index of the headwords, built once (Prepare) and then only read:
// the folded headwords and their sorted order, with the length of the prefix each shares with the one before, so
// that one walk of the sorted list shares the edit-distance rows of a common prefix and skips
// every headword under a prefix already more than 2 edits away. It costs 9 bytes per headword
// plus 2 per letter (about 30 MB for a million, less than the word list itself) and a few hundred
// milliseconds per million headwords to build.
//
// The dictionary's word list must outlive the object and not change under it.
class Suggestions {
public:
    static constexpr int kMaxDistance = 2;
    static constexpr int kDefaultLimit = 10;
    // Longer texts get no edit-distance suggestions: no reader mistypes a word that long, and a
    // row of the distance table costs a unit per letter of the text.
    static constexpr qsizetype kMaxEditedLength = 128;

    explicit Suggestions(const Dictionary& dict);
    Suggestions(const Suggestions&) = delete;
    Suggestions& operator=(const Suggestions&) = delete;

    // Builds the index unless it is built already; safe to call from any thread, and made for a
    // worker thread ahead of the first miss. Suggest calls it too. Raises what reading the word
    // list raises.
    void Prepare();
    bool Prepared() const { return prepared_.load(std::memory_order_acquire); }

    // Up to `limit` entries for a text that neither FindHeadword nor WordForms found, best first.
    // A text the search does find gets suggestions all the same (itself first when it is a whole
    // headword); a caller asks only on a miss. `forms` gives Hunspell (step 2); without it, or
    // without its dictionary, step 2 finds nothing. Hunspell is asked only when steps before it
    // leave room under the limit: it is by far the costliest part. Calls on different threads are
    // safe when each gives its own WordForms or none.
    std::vector<qint32> Suggest(QStringView text, WordForms* forms, int limit = kDefaultLimit);

    // The index's heap memory, once built.
    qint64 MemoryBytes() const;

private:
    struct Ranked;
    void Build();
    // The first entry whose folded headword is the key, in headword order.
    std::optional<qint32> FindExact(QStringView key) const;
    // Every entry within kMaxDistance of the key, with its distance.
    void WithinDistance(QStringView key, std::vector<std::pair<int, qint32>>& out) const;
    QStringView SortedKey(qint32 position) const;
    void AddNear(QStringView key, Ranked& ranked) const;
    void AddSpelling(QStringView text, WordForms* forms, Ranked& ranked) const;

    const Dictionary& dict_;
    std::once_flag once_;
    std::atomic<bool> prepared_ = false;
    // The folded headwords in headword order, back to back.
    std::vector<char16_t> units_;
    // Where each entry's folded headword starts in units_, then the end of the last.
    std::vector<quint32> starts_;
    // The entries in the order of their folded headwords (equal ones in headword order).
    std::vector<qint32> entries_;
    // The length of the prefix each of those shares with the one before it, at most 255.
    std::vector<quint8> shared_;
};

// A text as the edit distances compare it: without stress marks, trimmed, upper-cased, Ё as Е.
QString SuggestionKey(QStringView text);

} // namespace brev
