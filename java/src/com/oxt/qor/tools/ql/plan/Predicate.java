package com.oxt.qor.tools.ql.plan;

/**
 * A predicate an operator applies.
 *
 * @param number the predicate's number
 * @param selectivity its selectivity
 * @param text its text
 */
public record Predicate(int number, double selectivity, String text) {
}
