/**
 * The typed model of a decoded plan and its strict decoder.
 *
 * <p>A plan request answers two byte arrays: the global information block
 * and the node records, one per graph node. {@link com.oxt.qor.tools.ql.plan.Plan#decode
 * Plan.decode} reads both into a {@link com.oxt.qor.tools.ql.plan.Plan}: its
 * {@link com.oxt.qor.tools.ql.plan.Header header} values, the table spaces,
 * functions and buffer pools the statement refers to, and the graph of
 * {@link com.oxt.qor.tools.ql.plan.Node nodes}: operators, tables, indexes
 * and table functions, each with its named fields, its children and all of
 * its parents.
 *
 * <p>Encoding of both arrays: integers little-endian; texts as a 4-byte
 * length (twice the character count) followed by UCS-2 code units, most
 * significant byte first; numbers with a fraction as fixed-point texts with
 * ten decimals, which the model gives as {@code double}. Every length is
 * checked against the array and against the record it lies in; a damaged
 * array ends in a {@link com.oxt.qor.tools.ql.plan.PlanFormatException}
 * naming the byte offset, never in a partial plan.
 *
 * <p>All model classes are immutable and may be shared between threads.
 */
package com.oxt.qor.tools.ql.plan;
