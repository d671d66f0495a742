#pragma once

#include <cstddef>

namespace brev {

// Keeps a read of a file's mapped bytes from killing the process when another program cuts the
// file short under it. While a guard lives, a SIGBUS on a page of its range puts a page of zeros
// in that page's place and marks the guard; the read goes on, and its owner looks at Faulted()
// when done and reports an error. Any thread may hold guards; a SIGBUS outside every guarded range
// goes to whatever handled SIGBUS before.
//
// Zeros in place of the lost bytes rather than a jump out of the read: the readers are ordinary
// C++ (the builder parses its mapped input with strings and containers), which a jump out of a
// signal handler would leave half-done.
class MappingGuard {
public:
    MappingGuard(const void* begin, std::size_t length);
    ~MappingGuard();
    MappingGuard(const MappingGuard&) = delete;
    MappingGuard& operator=(const MappingGuard&) = delete;

    // True once a read in the range has met the end of the file.
    bool Faulted() const;

private:
    int slot_ = -1;
};

} // namespace brev
