/*
 * Picks one of two readers at construction, so exactly one of dictzip_ and whole_ is set, and
 * Finish asks that one.
 */
#include "RandomAccessInput.h"

namespace brev {

RandomAccessInput::RandomAccessInput(const QString& path, qint64 maxInflated)
    : path_(path)
{
    auto file = std::make_unique<MappedInput>(path);
    dictzip_ = DictzipFile::Open(file, maxInflated);
    if (!dictzip_)
        whole_ = std::make_unique<InputBytes>(std::move(file), maxInflated);
}

void RandomAccessInput::Finish()
{
    if (dictzip_)
        dictzip_->Finish();
    else
        whole_->CheckIntact();
}

} // namespace brev
