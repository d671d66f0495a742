// Reading articles from an arbitrary word list and article file, then composing their pages.
// Input: FLAGS BYTE, WORD LIST FILE --8<-- ARTICLE FILE. The flags pick the real file mapping or a
// stand-in that hands out exact heap copies of each view (so a read past a view is caught) with a
// small granularity.
#include "FuzzSupport.h"

#include "cli/PlainText.h"
#include "dictionary/ArticlePage.h"
#include "dictionary/Dictionary.h"
#include "dictionary/Exceptions.h"

#include <QDir>
#include <QFile>

#include <cstring>
#include <map>

using namespace brev;

namespace {

// Open reads the whole file into bytes_, MapView copies slices out of it, and views_ remembers
// each copy still handed out. That record lets UnmapView and Close abort on a view released twice,
// never mapped, or forgotten.
class CopyingMapping final : public FileMapping {
public:
    explicit CopyingMapping(qint64 granularity)
        : granularity_(granularity)
    {
    }
    // Runs the same check as an explicit Close, so a view still mapped when the mapping is
    // destroyed aborts even if nobody closed it first.
    ~CopyingMapping() override { Close(); }

    qint64 Granularity() const override { return granularity_; }

    OpenResult Open(const QString& path, qint64* fileSize) override
    {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            return OpenResult::CannotOpen;
        bytes_ = file.readAll();
        // A failed read also ends here, since readAll then gives no bytes. After Ok, bytes_ holds
        // at least one byte.
        if (bytes_.isEmpty())
            return OpenResult::CannotMap;
        *fileSize = bytes_.size();
        return OpenResult::Ok;
    }

    const std::byte* MapView(qint64 offset, qint64 length) override
    {
        // Checked before the range, so a misaligned offset aborts even where the view would have
        // been refused. With granularity 4, offset 8 passes and offset 6 fails.
        if (offset % granularity_ != 0)
            fuzz::Fail("a view that does not start at a multiple of the granularity");
        if (offset < 0 || offset >= bytes_.size())
            return nullptr;
        // Length 0 means "to the end of the file": in a file of 10 bytes, offset 8 gives a view of
        // 2. A length past the end is refused, not shortened, so offset 8 with length 3 gives
        // nullptr.
        const qint64 size = length == 0 ? bytes_.size() - offset : length;
        if (size <= 0 || offset + size > bytes_.size())
            return nullptr;
        auto* view = new std::byte[size_t(size)];
        std::memcpy(view, bytes_.constData() + offset, size_t(size));
        views_[view] = size;
        return view;
    }

    void UnmapView(const std::byte* view) override
    {
        // Only the exact pointer MapView returned is found; an address inside a view is not.
        const auto it = views_.find(view);
        if (it == views_.end())
            fuzz::Fail("unmapping a view that is not mapped");
        delete[] it->first;
        views_.erase(it);
    }

    void Close() override
    {
        if (!views_.empty())
            fuzz::Fail("a view left mapped");
    }

private:
    qint64 granularity_;
    QByteArray bytes_;
    std::map<const std::byte*, qint64> views_;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    const uint8_t flags = data[0];
    const std::vector<QByteArrayView> parts = fuzz::SplitParts(QByteArrayView(data + 1, qsizetype(size - 1)), 2);
    if (parts.size() < 2)
        return 0;
    const QString root = fuzz::FreshDir(QStringLiteral("dict"));
    QDir().mkpath(root + QStringLiteral("/brev"));
    fuzz::WriteFile(root + QStringLiteral("/brev/brev.ogl"), parts[0]);
    fuzz::WriteFile(root + QStringLiteral("/brev/brev.uvs"), parts[1]);

    const bool standIn = flags & 1;
    // Bits 1 to 3 of the flags give a granularity from 2 to 256: flags 7 shift by 3 and give 16.
    // Bit 0 is the choice of mapping and has no part in the size.
    const qint64 granularity = standIn ? qint64(2) << ((flags >> 1) & 7) : SystemPageSize();
    std::unique_ptr<Dictionary> opened;
    try {
        opened = Dictionary::Open(root, true,
            standIn ? std::unique_ptr<FileMapping>(new CopyingMapping(granularity)) : MakePosixFileMapping());
    } catch (const Exception&) {
        return 0;
    }
    Dictionary& d = *opened;
    // The cap bounds the work one input can cause, however long its word list is.
    const qint32 count = qMin(d.Count(), 64);
    for (qint32 i = 0; i < count; ++i) {
        // The try stands inside the loop so that an entry with a bad offset or unreadable text
        // does not keep the later entries from being read.
        try {
            const QString article = d.ReadArticle(i);
            const QString page = ComposeArticlePage(article, d.Headword(i));
            cli::HtmlToPlainText(article);
            if (page.isEmpty())
                fuzz::Fail("an empty page");
        } catch (const Exception&) {
        }
    }
    d.CloseArticleFile();
    return 0;
}
