// Why the last plan request on this thread failed, or what it passed over:
// where its snapshot was found damaged (the byte offset in the snapshot as
// it was stored), the record type and class being read, and a short reason.
//
// An internal interface of the core, not exported from libqorexplain.so.1:
// callers that link the core objects themselves (the command-line tool, the
// Java client's companion library, tests) read it after jdbc_QL_processBLOB
// returns, on the thread that made the request:
//
//   jdbc_QL_processBLOB(msg);
//   if (const SnapshotDamage* d = lastRequestDamage()) {
//       std::cerr << "the snapshot is damaged " << d->describe() << "\n";
//   }
//
// Each plan request on a thread replaces what the one before it left, so
// read it before the next request there. It is filled whatever the return
// code: with rc -1 it names the damage that stopped the plan; with rc 0 the
// plan was built as far as the snapshot could be read past the damage (a
// table without its broken column, an operator without a shared input). A
// request that failed for another reason (a call-level-interface call, no
// memory) leaves none. The return codes and the arrays the viewer gets do
// not depend on it.
#pragma once

#include "stream/SnapshotDamage.h"

// The damage the last plan request on this thread met, or null when it met
// none (or no request was made on this thread).
const SnapshotDamage* lastRequestDamage();
