#pragma once

#include "dictionary/Exceptions.h"

namespace brev {

// A build that cannot go on: bad input or an output that cannot be written. The message names
// the file and the line or card.
class BuildError : public Exception {
public:
    using Exception::Exception;
};

} // namespace brev
