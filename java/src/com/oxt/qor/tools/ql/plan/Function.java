package com.oxt.qor.tools.ql.plan;

import java.util.List;

/**
 * A function the statement refers to.
 *
 * @param first the first string of its record
 * @param second the second string of its record
 * @param number the function number
 * @param values the six numbers of its record, in record order
 * @param unsignedValue the unsigned integer of its record, 0 to 2<sup>32</sup> - 1
 * @param flag its flag byte, 0 to 255
 */
public record Function(String first, String second, int number, List<Double> values,
                       long unsignedValue, int flag) {
    /**
     * Keeps an unmodifiable copy of the values.
     *
     * @param first the first string of its record
     * @param second the second string of its record
     * @param number the function number
     * @param values the six numbers of its record, in record order
     * @param unsignedValue the unsigned integer of its record
     * @param flag its flag byte
     */
    public Function {
        values = List.copyOf(values);
    }
}
