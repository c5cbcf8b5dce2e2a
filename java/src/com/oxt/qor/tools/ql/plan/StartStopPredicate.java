package com.oxt.qor.tools.ql.plan;

/**
 * A start or stop predicate of an index scan.
 *
 * @param number the predicate's number
 * @param text1 the first text of its record
 * @param value2 the integer of its record
 * @param selectivity its selectivity
 * @param text2 the second text of its record
 * @param text3 the third text of its record
 * @param text4 the fourth text of its record
 */
public record StartStopPredicate(int number, String text1, int value2, double selectivity,
                                 String text2, String text3, String text4) {
}
