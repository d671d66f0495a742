#include "Suggestions.h"

#include "Spelling.h"
#include "WordForms.h"

#include "dictionary/Dictionary.h"
#include "dictionary/Search.h"

#include <algorithm>
#include <numeric>
#include <string_view>

namespace brev {

namespace {

// What a distance table cell holds once it is beyond reach: every value above the bound is alike.
constexpr quint8 kBeyond = Suggestions::kMaxDistance + 1;

std::u16string_view View(QStringView text)
{
    return { reinterpret_cast<const char16_t*>(text.utf16()), size_t(text.size()) };
}

// Appends the folded headword, the way SuggestionKey folds it, without the decomposition that
// only a letter outside plain Latin and Cyrillic needs: a million headwords fold in milliseconds.
void AppendKey(QStringView headword, std::vector<char16_t>& out)
{
    const QStringView trimmed = TrimControl(headword);
    for (const QChar c : trimmed) {
        const char16_t u = c.unicode();
        const bool plain
            = (u > 0x20 && u < 0x7F && u != u'\'') || (u >= 0x0410 && u <= 0x044F) || u == 0x0401 || u == 0x0451;
        if (!plain) {
            const QString key = SuggestionKey(trimmed);
            out.insert(out.end(), key.utf16(), key.utf16() + key.size());
            return;
        }
    }
    for (const QChar c : trimmed) {
        char16_t u = c.unicode();
        if (u >= u'a' && u <= u'z')
            u = char16_t(u - 0x20);
        else if (u >= 0x0430 && u <= 0x044F)
            u = char16_t(u - 0x20);
        else if (u == 0x0401 || u == 0x0451)
            u = 0x0415;
        out.push_back(u);
    }
}

} // namespace

QString SuggestionKey(QStringView text)
{
    return NormaliseSearchText(WithoutStressMarks(TrimControl(text)));
}

// The suggestions so far: each entry once, at most `limit`.
struct Suggestions::Ranked {
    int limit;
    std::vector<qint32> entries;

    bool Full() const { return qsizetype(entries.size()) >= limit; }
    void Add(qint32 entry)
    {
        if (!Full() && std::find(entries.begin(), entries.end(), entry) == entries.end())
            entries.push_back(entry);
    }
};

Suggestions::Suggestions(const Dictionary& dict)
    : dict_(dict)
{
}

void Suggestions::Prepare()
{
    std::call_once(once_, [this] {
        Build();
        prepared_.store(true, std::memory_order_release);
    });
}

void Suggestions::Build()
{
    const qint32 count = dict_.Count();
    // Reserved whole: a doubling vector would hold up to twice the text while it is built.
    size_t letters = 0;
    for (qint32 i = 0; i < count; ++i)
        letters += size_t(dict_.Headword(i).size());
    std::vector<char16_t> units;
    units.reserve(letters);
    std::vector<quint32> starts;
    starts.reserve(size_t(count) + 1);
    for (qint32 i = 0; i < count; ++i) {
        starts.push_back(quint32(units.size()));
        AppendKey(dict_.Headword(i), units);
    }
    starts.push_back(quint32(units.size()));
    const auto key = [&](qint32 i) {
        return std::u16string_view(units.data() + starts[size_t(i)], starts[size_t(i) + 1] - starts[size_t(i)]);
    };

    // Keys in code-unit order, equal keys in headword order. A word list is mostly in that order
    // already, which the check spares the sort.
    std::vector<qint32> order(static_cast<size_t>(count));
    std::iota(order.begin(), order.end(), 0);
    const auto before = [&](qint32 a, qint32 b) {
        const int c = key(a).compare(key(b));
        return c < 0 || (c == 0 && a < b);
    };
    if (!std::is_sorted(order.begin(), order.end(), before))
        std::sort(order.begin(), order.end(), before);

    std::vector<quint8> shared(size_t(count), 0);
    for (size_t p = 1; p < order.size(); ++p) {
        const std::u16string_view a = key(order[p - 1]);
        const std::u16string_view b = key(order[p]);
        const size_t most = std::min({ a.size(), b.size(), size_t(255) });
        size_t s = 0;
        while (s < most && a[s] == b[s])
            ++s;
        shared[p] = quint8(s);
    }
    units_ = std::move(units);
    starts_ = std::move(starts);
    entries_ = std::move(order);
    shared_ = std::move(shared);
}

qint64 Suggestions::MemoryBytes() const
{
    return qint64(units_.capacity() * sizeof(char16_t) + starts_.capacity() * sizeof(quint32)
        + entries_.capacity() * sizeof(qint32) + shared_.capacity() * sizeof(quint8));
}

QStringView Suggestions::SortedKey(qint32 position) const
{
    const qint32 entry = entries_[size_t(position)];
    const quint32 start = starts_[size_t(entry)];
    return QStringView(units_.data() + start, qsizetype(starts_[size_t(entry) + 1] - start));
}

std::optional<qint32> Suggestions::FindExact(QStringView key) const
{
    if (key.isEmpty())
        return std::nullopt;
    const std::u16string_view wanted = View(key);
    qint32 low = 0;
    qint32 high = qint32(entries_.size());
    while (low < high) {
        const qint32 middle = low + (high - low) / 2;
        if (View(SortedKey(middle)) < wanted)
            low = middle + 1;
        else
            high = middle;
    }
    if (low < qint32(entries_.size()) && View(SortedKey(low)) == wanted)
        return entries_[size_t(low)];
    return std::nullopt;
}

void Suggestions::WithinDistance(QStringView key, std::vector<std::pair<int, qint32>>& out) const
{
    const qsizetype m = key.size();
    if (m == 0 || m > kMaxEditedLength)
        return;
    // Row d holds the distances between the first d units of the headword and each prefix of the
    // key (optimal string alignment: an adjacent transposition is one edit). Only the cells within
    // kMaxDistance of the diagonal can hold a value in reach; the others keep kBeyond for good.
    const qsizetype width = m + 1;
    const qsizetype deepest = m + kMaxDistance;
    std::vector<quint8> table(size_t((deepest + 1) * width), kBeyond);
    const auto row = [&](qsizetype d) { return table.data() + d * width; };
    for (qsizetype j = 0; j <= m; ++j)
        row(0)[j] = quint8(std::min<qsizetype>(j, kBeyond));
    for (qsizetype d = 1; d <= deepest; ++d)
        row(d)[0] = quint8(std::min<qsizetype>(d, kBeyond));
    const char16_t* k = reinterpret_cast<const char16_t*>(key.utf16());

    const qint32 count = qint32(entries_.size());
    // The rows 0 .. valid hold the headword last walked; the next one shares those it has in common.
    qsizetype valid = 0;
    qint32 p = 0;
    while (p < count) {
        const QStringView word = SortedKey(p);
        const char16_t* w = reinterpret_cast<const char16_t*>(word.utf16());
        const qsizetype length = word.size();
        // An entry without a headword is no suggestion, however short the text.
        if (length == 0) {
            ++p;
            continue;
        }
        const qsizetype last = std::min(length, deepest);
        qsizetype d = std::min<qsizetype>(valid, shared_[size_t(p)]) + 1;
        bool outOfReach = false;
        for (; d <= last; ++d) {
            const quint8* above = row(d - 1);
            const quint8* twoAbove = d >= 2 ? row(d - 2) : nullptr;
            quint8* cell = row(d);
            const char16_t c = w[d - 1];
            const char16_t before = d >= 2 ? w[d - 2] : 0;
            quint8 least = cell[0];
            const qsizetype high = std::min(m, d + kMaxDistance);
            for (qsizetype j = std::max<qsizetype>(1, d - kMaxDistance); j <= high; ++j) {
                int v = std::min({ above[j] + 1, cell[j - 1] + 1, above[j - 1] + (c == k[j - 1] ? 0 : 1) });
                if (twoAbove && j >= 2 && c == k[j - 2] && before == k[j - 1])
                    v = std::min(v, twoAbove[j - 2] + 1);
                cell[j] = quint8(std::min<int>(v, kBeyond));
                least = std::min(least, cell[j]);
            }
            // No cell of a later row can come back within reach (each derives from one of this row
            // or the one above it, plus at least what it took to get here).
            if (least > kMaxDistance) {
                outOfReach = true;
                break;
            }
        }
        if (!outOfReach && length > deepest) {
            // Every headword under this prefix is too long to come within reach.
            outOfReach = true;
            d = deepest + 1;
        }
        if (outOfReach) {
            valid = d - 1;
            ++p;
            while (p < count && shared_[size_t(p)] >= d)
                ++p;
            continue;
        }
        valid = last;
        if (const int distance = row(length)[m]; distance <= kMaxDistance)
            out.emplace_back(distance, entries_[size_t(p)]);
        ++p;
    }
}

void Suggestions::AddNear(QStringView key, Ranked& ranked) const
{
    std::vector<std::pair<int, qint32>> near;
    WithinDistance(key, near);
    // Those already suggested come again at most once each.
    const size_t wanted = std::min(near.size(), size_t(ranked.limit) + ranked.entries.size());
    std::partial_sort(near.begin(), near.begin() + qsizetype(wanted), near.end());
    for (size_t i = 0; i < wanted; ++i)
        ranked.Add(near[i].second);
}

void Suggestions::AddSpelling(QStringView text, WordForms* forms, Ranked& ranked) const
{
    // Hunspell's Russian dictionary spells no word without a Cyrillic letter.
    if (!forms || ranked.Full() || !HasCyrillicLetter(text))
        return;
    for (const QString& suggestion : forms->SpellingSuggestions(text)) {
        if (ranked.Full())
            return;
        if (const std::optional<qint32> found = FindExact(SuggestionKey(suggestion))) {
            ranked.Add(*found);
            continue;
        }
        // A misspelt inflected form: Hunspell puts it right, its dictionary form is the headword.
        for (const QString& form : forms->DictionaryForms(suggestion)) {
            if (const std::optional<qint32> found = FindExact(SuggestionKey(form)))
                ranked.Add(*found);
        }
    }
}

std::vector<qint32> Suggestions::Suggest(QStringView text, WordForms* forms, int limit)
{
    if (limit <= 0)
        return {};
    Prepare();
    Ranked ranked { limit, {} };
    const QString bare = WithoutStressMarks(TrimControl(text));
    AddNear(NormaliseSearchText(bare), ranked);
    // Latin letters near a headword as they stand are a word of a Latin-script dictionary, not
    // keys typed on the wrong layout: Hunspell, slow on the nonsense such keys spell, is spared.
    const bool nearAsTyped = !ranked.entries.empty();
    AddSpelling(bare, forms, ranked);
    if (!HasCyrillicLetter(bare)) {
        const QString keys = OnRussianLayout(bare);
        if (keys != bare) {
            const QString key = SuggestionKey(keys);
            if (const std::optional<qint32> found = FindExact(key))
                ranked.Add(*found);
            AddNear(key, ranked);
            if (!nearAsTyped)
                AddSpelling(WithoutStressMarks(keys), forms, ranked);
        }
    }
    return std::move(ranked.entries);
}

} // namespace brev
