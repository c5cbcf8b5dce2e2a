package com.oxt.qor.tools.ql.plan;

/**
 * The cost figures of an operator, in record order.
 *
 * @param total the total cost
 * @param cpu the processor cost
 * @param io the input/output cost
 * @param value4 the fourth figure of the cost record
 * @param extra1 the first further figure
 * @param extra2 the second further figure
 * @param value5 the fifth figure of the cost record
 * @param value6 the sixth figure of the cost record
 * @param value7 the seventh figure of the cost record
 * @param djCost1 the first remote cost
 * @param djCost2 the second remote cost
 */
public record Cost(double total, double cpu, double io, double value4, double extra1,
                   double extra2, double value5, double value6, double value7, double djCost1,
                   double djCost2) {
}
