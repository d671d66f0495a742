// The full-text tokenizer and the snippet maker over arbitrary bytes.
// Input: QUERY (UTF-8) --8<-- TEXT (any bytes: the tokenizer gets them as FTS5 would).
#include "FuzzSupport.h"

#include "fulltext/Query.h"
#include "fulltext/Snippet.h"
#include "fulltext/Words.h"

#include <cstdlib>
#include <string>
#include <vector>

using namespace brev;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static WordStemmer stemmer;
    const std::vector<QByteArrayView> parts = fuzz::SplitParts(QByteArrayView(data, qsizetype(size)), 2);
    const QByteArrayView text = parts.back();
    const std::string_view bytes(text.data(), size_t(text.size()));
    // The stems kept from earlier inputs are those a stemmer that keeps none gives.
    static WordStemmer uncached(0);
    std::vector<std::string> stems;
    uncached.Split(bytes, [&](std::string_view stem, int, int) {
        stems.emplace_back(stem);
        return true;
    });
    int last = 0;
    size_t word = 0;
    stemmer.Split(bytes, [&](std::string_view stem, int begin, int end) {
        // Words in order, inside the text, each with a stem of bounded length.
        if (begin < last || end <= begin || size_t(end) > bytes.size() || stem.empty()
            || stem.size() > size_t(kMaxWordBytes) + 8)
            std::abort();
        if (word >= stems.size() || stem != stems[word++])
            std::abort();
        last = end;
        return true;
    });
    if (word != stems.size())
        std::abort();

    if (parts.size() < 2)
        return 0;
    const FullTextQuery query = TranslateQuery(QString::fromUtf8(parts[0]), stemmer);
    const Snippet snippet = MakeSnippet(QString::fromUtf8(text), query.terms, stemmer);
    qsizetype at = 0;
    for (const auto& [start, length] : snippet.marks) {
        if (start < at || length <= 0 || start + length > snippet.text.size())
            std::abort();
        at = start + length;
    }
    (void)snippet.ToHtml();
    return 0;
}
