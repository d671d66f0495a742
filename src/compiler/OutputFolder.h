#pragma once

#include <QString>

#include <functional>

namespace brev {

// Where a build writes its files: a fresh folder beside the dictionary's folder, which takes the
// dictionary's place in one step once every file in it is complete and on disk. Until then the
// earlier dictionary stays whole, after a power cut too; if the build fails, the fresh folder is
// removed. A link in the target's place is replaced like a folder and never followed.
class OutputFolder {
public:
    // Creates the fresh folder beside `target` (DIR/brev). Raises BuildError.
    explicit OutputFolder(const QString& target);
    ~OutputFolder();
    OutputFolder(const OutputFolder&) = delete;
    OutputFolder& operator=(const OutputFolder&) = delete;

    // Where to write a file that will be `target`/name.
    QString FreshPath(const QString& name) const { return fresh_ + u'/' + name; }
    QString TargetPath(const QString& name) const { return target_ + u'/' + name; }

    // Syncs the fresh folder's entries (the files' own bytes are the writer's to sync), then puts
    // the fresh folder in the target's place: one exchange of the two folders, or, where the file
    // system cannot exchange them, two renames (said through `note`); then syncs the switch and
    // removes the earlier dictionary's files. With `exchange` false it takes the two renames
    // (tests only). Raises BuildError, leaving the earlier dictionary in place.
    void Commit(const std::function<void(const QString&)>& note, bool exchange = true);

private:
    QString target_;
    QString fresh_;
    bool committed_ = false;
};

} // namespace brev
