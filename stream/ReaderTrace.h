// Trace of one operator reader (component 110): entry when it starts, exit
// when it leaves, with 0 when it stored an operator and -1 when not.
#pragma once

#include "platform/sqlt.h"

class Operator;

class ReaderTrace {
public:
    ReaderTrace(unsigned int probe, Operator** out) : probe_(probe), out_(out) {
        qorTraceEntry(kTraceStream, probe_);
    }
    ~ReaderTrace() { qorTraceExit(kTraceStream, probe_, *out_ != nullptr ? 0 : -1); }
    ReaderTrace(const ReaderTrace&) = delete;
    ReaderTrace& operator=(const ReaderTrace&) = delete;

private:
    unsigned int probe_;
    Operator** out_;
};
