package com.oxt.qor.tools.ql.plan;

/**
 * A dependency of an operator; an absent text is empty.
 *
 * @param text1 the first text
 * @param text2 the second text
 */
public record Dependency(String text1, String text2) {
}
