package com.oxt.qor.tools.ql.plan;

/**
 * One value of a column's distribution statistics.
 *
 * @param kind the kind byte of the value (0 to 255)
 * @param count its count
 * @param value the value
 */
public record DistributionValue(int kind, long count, String value) {
}
