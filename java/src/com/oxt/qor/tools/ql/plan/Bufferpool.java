package com.oxt.qor.tools.ql.plan;

/**
 * A buffer pool the statement refers to.
 *
 * @param name the buffer pool's name
 * @param second the second string of its record
 * @param integer1 the first integer of its record
 * @param integer2 the second integer of its record
 * @param integer3 the third integer of its record
 */
public record Bufferpool(String name, String second, int integer1, int integer2, int integer3) {
}
