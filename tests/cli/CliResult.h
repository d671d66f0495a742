#pragma once

#include <QString>

namespace brev::test {

// What one run of brevdict gave: its exit code and what it printed on each stream.
struct CliResult {
    int code;
    QString out;
    QString err;
};

} // namespace brev::test
