#include "Check.h"

#include "Exceptions.h"
#include "FileLayout.h"
#include "Search.h"
#include "StrToInt.h"

#include <algorithm>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <vector>

namespace brev {

namespace {

void CheckOffsets(
    const Dictionary& d, QByteArrayView file, const std::function<void(const Problem&)>& report, qint64& count)
{
    const auto problem = [&](qint32 entry, QString message) {
        ++count;
        report({ entry, std::move(message) });
    };
    qint64 previous = EndOffsetBeforeFirst;
    bool previousKnown = true;
    for (qint32 i = 0; i < d.Count(); ++i) {
        qint64 offset = 0;
        try {
            offset = StrToInt(d.WordList.Values(i));
        } catch (const EConvertError& e) {
            problem(i, QStringLiteral("end offset does not convert: %1").arg(e.Message()));
            previousKnown = false;
            continue;
        }
        if (previousKnown && offset < ArticleStart(previous))
            problem(i, QStringLiteral("end offset %1 is not at least 2 beyond %2").arg(offset).arg(previous));
        if (offset < 0 || offset + TerminatorBytes > file.size())
            problem(i,
                QStringLiteral("end offset %1 lies outside the article file of %2 bytes").arg(offset).arg(file.size()));
        else if (file[offset] != 0 || file[offset + 1] != 0)
            problem(i, QStringLiteral("no terminator at end offset %1").arg(offset));
        previous = offset;
        previousKnown = true;
    }
}

// Answers "which is the first entry of a range whose headword begins with a text", as
// FindHeadword's scan would, in logarithmic time: the range's entries sorted by headword put every
// headword with a given beginning in one block, and a tree over that order gives the block's
// lowest entry number. A text is given one code unit at a time, narrowing the block.
class RangeFinder {
public:
    RangeFinder(const Dictionary& d, qint32 first, qint32 last)
        : d_(d)
    {
        for (qint32 i = first; i <= last; ++i)
            sorted_.push_back(i);
        std::sort(sorted_.begin(), sorted_.end(), [&](qint32 a, qint32 b) {
            const int c = d_.Headword(a).compare(d_.Headword(b));
            return c != 0 ? c < 0 : a < b;
        });
        size_ = qsizetype(sorted_.size());
        tree_.assign(size_t(2 * size_), std::numeric_limits<qint32>::max());
        for (qsizetype k = 0; k < size_; ++k)
            tree_[size_t(size_ + k)] = sorted_[size_t(k)];
        for (qsizetype k = size_ - 1; k > 0; --k)
            tree_[size_t(k)] = std::min(tree_[size_t(2 * k)], tree_[size_t(2 * k + 1)]);
    }

    // Starts a new text.
    void Reset()
    {
        lo_ = 0;
        hi_ = size_;
        depth_ = 0;
    }
    // Extends the text to `text` (which begins with every unit given so far) and returns the
    // first entry whose headword begins with it, or none.
    std::optional<qint32> Find(QStringView text)
    {
        for (; depth_ < text.size() && lo_ < hi_; ++depth_) {
            const qsizetype c = depth_;
            // Inside the block every headword shares the first c units; those that end there
            // come first, then the rest in the order of their unit c.
            const auto unitAt = [&](qint32 entry) {
                const QStringView h = d_.Headword(entry);
                return h.size() > c ? int(h[c].unicode()) : -1;
            };
            const int want = text[c].unicode();
            const auto begin = sorted_.begin();
            lo_ = std::partition_point(begin + lo_, begin + hi_, [&](qint32 e) { return unitAt(e) < want; }) - begin;
            hi_ = std::partition_point(begin + lo_, begin + hi_, [&](qint32 e) { return unitAt(e) <= want; }) - begin;
        }
        if (lo_ >= hi_)
            return std::nullopt;
        qint32 best = std::numeric_limits<qint32>::max();
        for (qsizetype l = lo_ + size_, r = hi_ + size_; l < r; l /= 2, r /= 2) {
            if (l & 1)
                best = std::min(best, tree_[size_t(l++)]);
            if (r & 1)
                best = std::min(best, tree_[size_t(--r)]);
        }
        return best;
    }

private:
    const Dictionary& d_;
    std::vector<qint32> sorted_;
    std::vector<qint32> tree_;
    qsizetype size_ = 0;
    qsizetype lo_ = 0;
    qsizetype hi_ = 0;
    qsizetype depth_ = 0;
};

// Whether every non-empty prefix of each headword finds its entry or an earlier one, in time
// linear in the headwords' length apart from the entries a range misses, which cost a logarithm
// per code unit: each prefix is normalised as a search normalises it, but from one normalised
// copy of the whole headword.
void CheckPrefixes(const Dictionary& d, const std::function<void(qint32, QStringView)>& incomplete)
{
    std::map<std::pair<qint32, qint32>, std::unique_ptr<RangeFinder>> finders;
    QString upper;
    for (qint32 i = 0; i < d.Count(); ++i) {
        const QStringView headword = d.Headword(i);
        // Upper-casing and Ё are unit by unit, so the normalised prefixes are prefixes of this.
        upper = ReplaceYo(UpperCaseUnits(headword));
        qsizetype lead = 0;
        while (lead < headword.size() && headword[lead].unicode() <= 0x20)
            ++lead;
        // How far the headword agrees with its own normalised text after the leading blanks.
        qsizetype agree = 0;
        while (lead + agree < upper.size() && headword[agree] == upper[lead + agree])
            ++agree;
        qsizetype end = lead; // the prefix's end after trimming its trailing blanks
        RangeFinder* finder = nullptr;
        for (qsizetype k = 1; k <= headword.size(); ++k) {
            if (headword[k - 1].unicode() > 0x20)
                end = k;
            const QStringView T = QStringView(upper).sliced(lead, std::max<qsizetype>(end - lead, 0));
            bool found = false;
            if (!T.isEmpty()) {
                const std::optional<LetterRange> range = d.RangeFor(T);
                if (range && range->First <= i && i <= range->Last && T.size() <= agree) {
                    found = true;
                } else if (range && range->First >= 0 && range->First <= range->Last && range->First < d.Count()) {
                    // FindHeadword would scan [First, Last]; past the list's end it raises,
                    // which finds nothing.
                    const qint32 last = std::min(range->Last, d.Count() - 1);
                    std::unique_ptr<RangeFinder>& slot = finders[{ range->First, last }];
                    if (!slot)
                        slot = std::make_unique<RangeFinder>(d, range->First, last);
                    if (slot.get() != finder) {
                        finder = slot.get();
                        finder->Reset();
                    }
                    const std::optional<qint32> first = finder->Find(T);
                    found = first && *first <= i;
                }
            }
            if (!found) {
                incomplete(i, headword.first(k));
                break;
            }
        }
    }
}

} // namespace

qint64 CheckDictionary(const Dictionary& d, QByteArrayView file, const std::function<void(const Problem&)>& report)
{
    qint64 count = 0;
    CheckOffsets(d, file, report, count);
    if (!d.IndexedMode)
        return count;

    for (int slot = 0; slot < LetterIndex::SlotCount; ++slot) {
        const LetterRange r = d.LetterIndex.Slot(slot);
        if (r.First == -1 || r.Last < r.First)
            continue;
        if (r.First < 0 || r.Last >= d.Count()) {
            ++count;
            report({ -1,
                QStringLiteral("letter index range of %1 (%2..%3) lies outside the word list of %4 entries")
                    .arg(LetterIndex::SlotName(slot))
                    .arg(r.First)
                    .arg(r.Last)
                    .arg(d.Count()) });
        }
    }
    CheckPrefixes(d, [&](qint32 i, QStringView prefix) {
        ++count;
        report({ i,
            QStringLiteral("letter index incomplete: \"%1\" does not find this entry or an earlier one").arg(prefix) });
    });
    return count;
}

} // namespace brev
