package com.oxt.qor.tools.ql.plan;

/**
 * A table space the statement refers to.
 *
 * @param name the table space's name
 * @param flag its flag byte, 0 to 255
 * @param integer1 the first integer of its record
 * @param integer2 the second integer of its record
 * @param value1 the first number of its record
 * @param value2 the second number of its record
 */
public record Tablespace(String name, int flag, int integer1, int integer2, double value1,
                         double value2) {
}
