package com.oxt.qor.tools.ql.plan;

/**
 * A column an operator orders by.
 *
 * @param number the column's number
 * @param name its name
 * @param direction its direction
 */
public record OrderColumn(int number, String name, SortDirection direction) {
}
