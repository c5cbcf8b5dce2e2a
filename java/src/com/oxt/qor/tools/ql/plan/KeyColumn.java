package com.oxt.qor.tools.ql.plan;

/**
 * A key column of a grouping or a uniqueness operator.
 *
 * @param number the column's number
 * @param name its name
 */
public record KeyColumn(int number, String name) {
}
