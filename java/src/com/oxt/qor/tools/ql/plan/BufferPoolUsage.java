package com.oxt.qor.tools.ql.plan;

/**
 * A buffer pool an operator uses.
 *
 * @param value1 the first value of its record
 * @param value2 the second value of its record
 */
public record BufferPoolUsage(int value1, int value2) {
}
