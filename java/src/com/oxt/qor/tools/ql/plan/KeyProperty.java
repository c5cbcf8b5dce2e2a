package com.oxt.qor.tools.ql.plan;

/**
 * A key property of an operator's output.
 *
 * @param keyColumnNumber the key column's number, 0 to 2<sup>32</sup> - 1
 * @param columnNumber the column's number
 * @param columnName the column's name
 */
public record KeyProperty(long keyColumnNumber, int columnNumber, String columnName) {
}
