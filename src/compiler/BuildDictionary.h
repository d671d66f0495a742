#pragma once

#include "DictionaryBuilder.h"

#include <QString>
#include <QStringList>
#include <QStringView>

#include <optional>

namespace brev {

enum class InputFormat { Tsv, Dsl, StarDict, Dictd };

// "tsv", "dsl", "stardict" or "dictd"; none for anything else.
std::optional<InputFormat> InputFormatNamed(QStringView name);

struct BuildRequest {
    InputFormat format = InputFormat::Tsv;
    QStringList inputs;
    // The folder that gets brev/.
    QString output;
    // Replaces the title the inputs give, when not empty.
    QString name;
    // DSL: the file that explains the [p] labels, in place of NAME_abrv.dsl beside each input.
    QString abbreviations;
    BuildOptions options;
};

struct BuildResult {
    BuildSummary summary;
    // The dictionary's title: the request's name, else the first one an input gives; may be empty.
    QString title;
};

// Reads the inputs, in order, into one dictionary and writes its files. Raises BuildError, or
// the store's exceptions; the files of an earlier build then stay as they were.
BuildResult BuildDictionary(const BuildRequest& request);

} // namespace brev
