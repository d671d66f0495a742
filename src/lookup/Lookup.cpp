/*
 * Turns a text and its source into a hit, a miss or a refusal. Look picks the search by source,
 * Answer packs the match it gets, and WithSuggestions fills in headwords on a miss; Typed and List
 * return before that last step. The suggestion index lives in the service between calls and is
 * tied to one dictionary at a time, so asking two dictionaries in turn rebuilds it at each switch.
 * Accept repeats the trimming rules of Look without searching, and Show needs no service object.
 */
#include "Lookup.h"

#include "LookupText.h"

#include "dictionary/ArticlePage.h"
#include "dictionary/Dictionary.h"
#include "dictionary/Search.h"
#include "wordforms/Suggestions.h"

#include <utility>

namespace brev {

LookupService::LookupService(std::unique_ptr<WordForms> forms)
    : forms_(std::move(forms))
{
}

// Defined here, where Suggestions is a complete type: the header only declares it, and unique_ptr
// must see the whole type to delete it.
LookupService::~LookupService() = default;

QStringList LookupService::Suggest(const Dictionary& dict, QStringView text, int limit)
{
    // The word list is compared too: a window that reopens its dictionary may get the same address.
    if (!suggestions_ || suggestionsOf_ != &dict || suggestionsCount_ != dict.Count()) {
        // Built before the two keys below change: if the constructor throws, the old index stays
        // paired with its own dictionary and count.
        suggestions_ = std::make_unique<Suggestions>(dict);
        suggestionsOf_ = &dict;
        suggestionsCount_ = dict.Count();
    }
    QStringList headwords;
    for (const qint32 entry : suggestions_->Suggest(text, forms_.get(), limit))
        headwords.append(dict.Headword(entry).toString());
    return headwords;
}

LookupResult LookupService::WithSuggestions(const Dictionary& dict, LookupResult result)
{
    if (result.kind == LookupResult::Kind::Miss)
        result.suggestions = Suggest(dict, result.asked, Suggestions::kDefaultLimit);
    return result;
}

namespace {

// On a miss the entry stays -1 and the form empty, so callers check the kind before using either.
LookupResult Answer(LookupSource source, QString asked, const std::optional<WordForms::Match>& match)
{
    LookupResult result;
    result.source = source;
    result.asked = std::move(asked);
    if (!match) {
        result.kind = LookupResult::Kind::Miss;
        return result;
    }
    result.kind = LookupResult::Kind::Hit;
    result.entry = match->index;
    result.form = match->form;
    result.step = match->step;
    return result;
}

} // namespace

LookupResult LookupService::Look(const Dictionary& dict, QStringView text, LookupSource source)
{
    switch (source) {
    case LookupSource::Typed:
        // The box keeps the keys as typed, so the text is not trimmed here: the search trims its own.
        return Answer(source, text.toString(), WordForms::FindTyped(dict, text));
    case LookupSource::List: {
        const QString asked = TrimControl(text).toString();
        const std::optional<qint32> found = dict.FindHeadword(asked);
        // The form of a hit is the trimmed text asked, not the headword as the dictionary stores
        // it.
        return Answer(source, asked,
            found ? std::optional<WordForms::Match>(WordForms::Match { *found, asked, FormStep::AsGiven })
                  : std::nullopt);
    }
    case LookupSource::CommandLine: {
        const QString asked = TrimControl(text).toString();
        return WithSuggestions(dict, Answer(source, asked, forms_->Find(dict, asked)));
    }
    case LookupSource::DoubleClick:
    case LookupSource::ReferenceLink:
    case LookupSource::DBus:
    case LookupSource::Entered:
        break;
    }
    const std::optional<QString> word = WordToLookUp(text);
    if (!word) {
        // A fresh result is already Refused; only the source is filled in, and the asked text
        // stays empty.
        LookupResult refused;
        refused.source = source;
        return refused;
    }
    return WithSuggestions(dict, Answer(source, *word, forms_->Find(dict, *word)));
}

// Must stay in step with the switch in Look. Blanks alone give an empty string for List and
// CommandLine but none for DoubleClick; a 131-unit word passes the first two and is refused by the
// third.
std::optional<QString> LookupService::Accept(QStringView text, LookupSource source)
{
    switch (source) {
    case LookupSource::Typed:
        return text.toString();
    case LookupSource::List:
    case LookupSource::CommandLine:
        return TrimControl(text).toString();
    case LookupSource::DoubleClick:
    case LookupSource::ReferenceLink:
    case LookupSource::DBus:
    case LookupSource::Entered:
        break;
    }
    return WordToLookUp(text);
}

EntryPage LookupService::Show(Dictionary& dict, qint32 entry)
{
    EntryPage shown;
    shown.entry = entry;
    shown.headword = dict.Headword(entry).toString();
    shown.article = dict.ReadArticle(entry);
    shown.page = ComposeArticlePage(shown.article, shown.headword);
    return shown;
}

} // namespace brev
