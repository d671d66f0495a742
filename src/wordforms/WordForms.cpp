/*
 * Resolves a text to a dictionary entry by going from cheap readings to costly ones. Find runs the
 * plain search and hands a miss to Fallback, which makes one Search for that call. MarksAndForms
 * runs on the text itself and, when it has no Cyrillic letter, again on its Russian-layout
 * reading. Both runs share the list of tried keys, while the loaded Stemmer stays in the WordForms
 * object for later calls. FindTyped is static and has no access to the Stemmer, so it cannot
 * trigger a load.
 */
#include "WordForms.h"

#include "Spelling.h"
#include "Stemmer.h"

#include "dictionary/Dictionary.h"
#include "dictionary/Search.h"

#include <utility>

namespace brev {

// One fallback search: the candidates tried so far (as the search compares them, so that no
// text is searched twice) and the steps.
struct WordForms::Search {
    const Dictionary& dict;
    WordForms& forms;
    QStringList tried;

    // The candidate's entry, unless the same search has been made already.
    std::optional<qint32> Try(const QString& candidate)
    {
        // The key serves to tell candidates apart; FindHeadword gets the candidate as it was
        // given. A candidate that normalises to nothing is refused before it reaches the search.
        const QString key = NormaliseSearchText(candidate);
        if (key.isEmpty() || tried.contains(key))
            return std::nullopt;
        tried.append(key);
        return dict.FindHeadword(candidate);
    }

    // Steps 1 and 2 for a text already searched as it stands.
    std::optional<Match> MarksAndForms(const QString& text, bool onRussianLayout)
    {
        const FormStep marks
            = onRussianLayout ? FormStep::RussianLayoutWithoutStressMarks : FormStep::WithoutStressMarks;
        const FormStep dictionaryForm
            = onRussianLayout ? FormStep::RussianLayoutDictionaryForm : FormStep::DictionaryForm;
        const QString bare = WithoutStressMarks(text);
        if (const std::optional<qint32> found = Try(bare))
            return Match { *found, bare, marks };
        for (const QString& spelling : TypographicVariants(bare))
            if (const std::optional<qint32> found = Try(spelling))
                return Match { *found, spelling, marks };
        // The Russian dictionary holds no word without a Cyrillic letter: no need to load it.
        if (!HasCyrillicLetter(bare))
            return std::nullopt;
        // Keeps the first entry whose headword merely begins with a form, while the loop goes on
        // looking for a form that is a whole headword.
        std::optional<Match> beginning;
        for (const QString& form : forms.DictionaryForms(bare)) {
            const std::optional<qint32> found = Try(form);
            if (!found)
                continue;
            if (dict.Headword(*found) == NormaliseSearchText(form))
                return Match { *found, form, dictionaryForm };
            if (!beginning)
                beginning = Match { *found, form, dictionaryForm };
        }
        return beginning;
    }
};

WordForms::WordForms(QString hunspellFolder)
    : folder_(std::move(hunspellFolder))
{
}

// Defined here because unique_ptr needs the complete Stemmer to destroy it, and the header only
// declares that class.
WordForms::~WordForms() = default;
WordForms::WordForms(WordForms&&) noexcept = default;
WordForms& WordForms::operator=(WordForms&&) noexcept = default;

std::optional<WordForms::Match> WordForms::Find(const Dictionary& dict, QStringView text)
{
    const QString trimmed = TrimControl(text).toString();
    if (const std::optional<qint32> found = dict.FindHeadword(trimmed))
        return Match { *found, trimmed, FormStep::AsGiven };
    return Fallback(dict, trimmed);
}

std::optional<WordForms::Match> WordForms::Fallback(const Dictionary& dict, QStringView text)
{
    const QString trimmed = TrimControl(text).toString();
    // The list starts with the text itself, which the caller has already searched, so a text
    // without stress marks is not searched again.
    Search search { dict, *this, { NormaliseSearchText(trimmed) } };
    if (std::optional<Match> match = search.MarksAndForms(trimmed, false))
        return match;
    if (HasCyrillicLetter(trimmed))
        return std::nullopt;
    const QString keys = OnRussianLayout(trimmed);
    if (const std::optional<qint32> found = search.Try(keys))
        return Match { *found, keys, FormStep::RussianLayout };
    return search.MarksAndForms(keys, true);
}

std::optional<WordForms::Match> WordForms::FindTyped(const Dictionary& dict, QStringView text)
{
    if (const std::optional<qint32> found = dict.FindHeadword(text))
        return Match { *found, text.toString(), FormStep::AsGiven };
    if (HasCyrillicLetter(text))
        return std::nullopt;
    const QString keys = OnRussianLayout(text);
    // There is no list of tried keys here, so this test is what spares a second search when the
    // layout changes nothing.
    if (keys == text)
        return std::nullopt;
    if (const std::optional<qint32> found = dict.FindHeadword(keys))
        return Match { *found, keys, FormStep::RussianLayout };
    return std::nullopt;
}

QStringList WordForms::DictionaryForms(QStringView word)
{
    Stemmer* stemmer = LoadedStemmer();
    return stemmer ? stemmer->DictionaryForms(word) : QStringList();
}

QStringList WordForms::SpellingSuggestions(QStringView word)
{
    Stemmer* stemmer = LoadedStemmer();
    return stemmer ? stemmer->SpellingSuggestions(word) : QStringList();
}

bool WordForms::HasHunspell()
{
    return LoadedStemmer() != nullptr;
}

Stemmer* WordForms::LoadedStemmer()
{
    // The flag is set before loading, so a missing or unusable dictionary is looked for once and
    // later calls return null at once.
    if (!lookedFor_) {
        lookedFor_ = true;
        auto stemmer = std::make_unique<Stemmer>(folder_);
        if (stemmer->Usable())
            stemmer_ = std::move(stemmer);
    }
    return stemmer_.get();
}

} // namespace brev
