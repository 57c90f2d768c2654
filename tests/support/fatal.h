// Fatal model errors that unwind instead of ending the process, so that a
// test (or the fuzzer) survives them and can look at what was written
// before the error.
#pragma once

#include "base/messages.h"

namespace testsupport {

// A fatal handler that throws field::FatalModelExit.
[[noreturn]] inline void ThrowFatalModelExit() { throw field::FatalModelExit{}; }

// Installs ThrowFatalModelExit while alive; the old handler comes back at
// the end.
class CThrowOnFatal {
public:
    CThrowOnFatal() : previous(field::SetFatalHandler(&ThrowFatalModelExit)) {}
    ~CThrowOnFatal() { field::SetFatalHandler(previous); }
    CThrowOnFatal(const CThrowOnFatal&) = delete;
    CThrowOnFatal& operator=(const CThrowOnFatal&) = delete;

private:
    field::FatalHandler previous;
};

}  // namespace testsupport
