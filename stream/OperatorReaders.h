// Readers of whole operator records, one per operator type.
//
// The walk has read the operator's record header; the stream stands at the
// input count. A reader reads the whole record (input count, fixed
// arguments, property group, argument records), stores the declared input
// count, and stores a new operator (with its operand nodes attached as
// children) into *out, leaving the stream at the first input's record
// header. On corruption it records "SNAPSHOT_CORRUPTED" in the anchor and
// leaves *out null (the readers that build their operator before their
// trailing tables keep it stored).
//
// Ownership (the rule is stated in full at the top of graph/Walk.cpp): the
// walk adopts the operator stored into *out; a reader never adopts it. A
// reader hands to the plan's owner (planOwned) everything else it allocates
// that no other object owns: operand nodes and the entries of sequences.
// Objects it built for an operator it does not return (property, sequences,
// texts) it deletes itself. Framing helpers: stream/FramingRecords.h and
// stream/PropertyReaders.h.
#pragma once

#include "stream/QLStream.h"

class Operator;

// Scan family (ScanReaders.cpp).
void read_scan_op(QLStream& in, Operator** out, unsigned int* inputs, int lengthWord,
                  jdbcCorvaneAnchor& anchor);
void read_iscan_op(QLStream& in, Operator** out, unsigned int* inputs, int lengthWord,
                   jdbcCorvaneAnchor& anchor);
void read_eiscan_op(QLStream& in, Operator** out, unsigned int* inputs, int lengthWord,
                    jdbcCorvaneAnchor& anchor);
void read_xiscan_op(QLStream& in, Operator** out, unsigned int* inputs, jdbcCorvaneAnchor& anchor);
void read_xscan_op(QLStream& in, Operator** out, unsigned int* inputs, jdbcCorvaneAnchor& anchor);
// *inlineFlag becomes non-zero when the first input follows at once and the
// table at its bottom is repeated as the fetch's second child; *inputs then
// counts that copy too.
void read_fetch_op(QLStream& in, Operator** out, unsigned int* inputs, int lengthWord,
                   unsigned char* inlineFlag, jdbcCorvaneAnchor& anchor);
void read_rpd_op(QLStream& in, Operator** out, unsigned int* inputs, jdbcCorvaneAnchor& anchor);
void read_ioa_op(QLStream& in, Operator** out, unsigned int* inputs, int lengthWord,
                 jdbcCorvaneAnchor& anchor);
void read_ixa_op(QLStream& in, Operator** out, unsigned int* inputs, jdbcCorvaneAnchor& anchor);
void read_xandor_op(QLStream& in, Operator** out, unsigned int* inputs, jdbcCorvaneAnchor& anchor);

// Joins (JoinReaders.cpp).
void read_nljoin_op(QLStream& in, Operator** out, unsigned int* inputs, int lengthWord,
                    jdbcCorvaneAnchor& anchor);
void read_msjoin_op(QLStream& in, Operator** out, unsigned int* inputs, int lengthWord,
                    jdbcCorvaneAnchor& anchor);
void read_hsjoin_op(QLStream& in, Operator** out, unsigned int* inputs, int lengthWord,
                    jdbcCorvaneAnchor& anchor);

// Sorts, queues, temporary tables, grouping, filters (OtherReaders.cpp).
void read_sort_op(QLStream& in, Operator** out, unsigned int* inputs, int lengthWord,
                  jdbcCorvaneAnchor& anchor);
void read_tqueue_op(QLStream& in, Operator** out, unsigned int* inputs, int lengthWord,
                    jdbcCorvaneAnchor& anchor);
void read_temp_op(QLStream& in, Operator** out, unsigned int* inputs, int lengthWord,
                  jdbcCorvaneAnchor& anchor);
void read_groupby_op(QLStream& in, Operator** out, unsigned int* inputs, jdbcCorvaneAnchor& anchor);
void read_unique_op(QLStream& in, Operator** out, unsigned int* inputs, jdbcCorvaneAnchor& anchor);
void read_filter_op(QLStream& in, Operator** out, unsigned int* inputs, jdbcCorvaneAnchor& anchor);
void read_mate_op(QLStream& in, Operator** out, unsigned int* inputs, jdbcCorvaneAnchor& anchor);
// Changes, remote and return operators, unions (ReturnReaders.cpp).
void read_delete_op(QLStream& in, Operator** out, unsigned int* inputs, jdbcCorvaneAnchor& anchor);
void read_insert_op(QLStream& in, Operator** out, unsigned int* inputs, jdbcCorvaneAnchor& anchor);
void read_update_op(QLStream& in, Operator** out, unsigned int* inputs, jdbcCorvaneAnchor& anchor);
void read_pipe_op(QLStream& in, Operator** out, unsigned int* inputs, jdbcCorvaneAnchor& anchor);
void read_rquery_op(QLStream& in, Operator** out, unsigned int* inputs, jdbcCorvaneAnchor& anchor);
void read_ship_op(QLStream& in, Operator** out, unsigned int* inputs, jdbcCorvaneAnchor& anchor);
void read_return_op(QLStream& in, Operator** out, unsigned int* inputs, jdbcCorvaneAnchor& anchor);
void read_union_op(QLStream& in, Operator** out, unsigned int* inputs, jdbcCorvaneAnchor& anchor);
