#pragma once

#include <QString>
#include <QStringList>
#include <QStringView>

#include <memory>
#include <optional>

namespace brev {

class Dictionary;
class Stemmer;

// The step of a lookup that found an entry (WordForms below), each also on the Russian layout.
enum class FormStep {
    AsGiven,
    WithoutStressMarks,
    DictionaryForm,
    RussianLayout,
    RussianLayoutWithoutStressMarks,
    RussianLayoutDictionaryForm,
};

// Finds the entry a reader meant when the text as it stands finds none. Each candidate goes
// through the unchanged FindHeadword, in this order, until one finds an entry:
//
// 1. the text without its stress marks (WithoutStressMarks), then that with its apostrophes and
//    hyphens spelled the other way (TypographicVariants);
// 2. its dictionary forms from Hunspell (Stemmer), preferring one whose found entry's headword is
//    the whole form over one whose headword only begins with it;
// 3. when the text has no Cyrillic letter, the same keys on the Russian layout (OnRussianLayout),
//    then 1 and 2 on that.
//
// The Hunspell dictionary is loaded on the first search that gets to step 2, never before: a
// text the plain search finds costs nothing more. Without the dictionary step 2 finds nothing.
class WordForms {
public:
    // Where Debian's hunspell-* packages put their dictionaries.
    static QString DefaultFolder() { return QStringLiteral("/usr/share/hunspell"); }

    explicit WordForms(QString hunspellFolder = DefaultFolder());
    ~WordForms();
    WordForms(WordForms&&) noexcept;
    WordForms& operator=(WordForms&&) noexcept;

    struct Match {
        qint32 index; // the found entry
        QString form; // the text that found it: the trimmed text itself, or the candidate
        FormStep step = FormStep::AsGiven;
    };

    // The plain search for the text, then Fallback; none when nothing finds an entry.
    std::optional<Match> Find(const Dictionary& dict, QStringView text);
    // The candidates above, for a text that the plain search did not find.
    std::optional<Match> Fallback(const Dictionary& dict, QStringView text);

    // What typing uses: the plain search only, and for a text without a Cyrillic letter that it
    // does not find, the search for the same keys on the Russian layout. No Hunspell.
    // The form is the text as typed, or its keys on the Russian layout.
    static std::optional<Match> FindTyped(const Dictionary& dict, QStringView text);

    // Hunspell's forms of a word (Stemmer::DictionaryForms); loads the dictionary when needed.
    QStringList DictionaryForms(QStringView word);
    // Hunspell's spelling suggestions (Stemmer::SpellingSuggestions); loads the dictionary when
    // needed.
    QStringList SpellingSuggestions(QStringView word);
    // Loads the dictionary when needed; false when it is missing or unusable.
    bool HasHunspell();
    // Whether the dictionary has been looked for yet.
    bool HunspellLookedFor() const { return lookedFor_; }

private:
    struct Search;
    Stemmer* LoadedStemmer();

    QString folder_;
    bool lookedFor_ = false;
    std::unique_ptr<Stemmer> stemmer_;
};

} // namespace brev
