package com.oxt.qor.tools.ql.plan;

/**
 * One pair of values of an index's statistics.
 *
 * @param first the first value
 * @param second the second value
 */
public record IndexPair(long first, long second) {
}
