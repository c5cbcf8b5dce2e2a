package com.oxt.qor.tools.ql.plan;

import java.util.List;

/**
 * The properties of an operator's output, in record order.
 *
 * @param cardinality the estimated number of rows
 * @param float2 the second number of the property record
 * @param float1 the first number of the property record
 * @param int1 the first integer of the property record
 * @param int2 the second integer
 * @param int3 the third integer
 * @param int4 the fourth integer
 * @param short1 the 16-bit value of the property record
 * @param tableNames the tables of the output
 * @param columnNames the columns of the output
 * @param orderColumns the columns the output is ordered by
 * @param predicates the predicates applied
 * @param columnNames2 the second list of columns
 * @param dependencies the dependencies
 * @param keyProperties the key properties
 * @param bufferPoolsUsed the buffer pools used
 */
public record Property(double cardinality, double float2, double float1, int int1, int int2,
                       int int3, int int4, int short1, List<String> tableNames,
                       List<String> columnNames, List<OrderColumn> orderColumns,
                       List<Predicate> predicates, List<String> columnNames2,
                       List<Dependency> dependencies, List<KeyProperty> keyProperties,
                       List<BufferPoolUsage> bufferPoolsUsed) {
    /**
     * Keeps unmodifiable copies of the lists.
     *
     * @param cardinality the estimated number of rows
     * @param float2 the second number of the property record
     * @param float1 the first number of the property record
     * @param int1 the first integer of the property record
     * @param int2 the second integer
     * @param int3 the third integer
     * @param int4 the fourth integer
     * @param short1 the 16-bit value of the property record
     * @param tableNames the tables of the output
     * @param columnNames the columns of the output
     * @param orderColumns the columns the output is ordered by
     * @param predicates the predicates applied
     * @param columnNames2 the second list of columns
     * @param dependencies the dependencies
     * @param keyProperties the key properties
     * @param bufferPoolsUsed the buffer pools used
     */
    public Property {
        tableNames = List.copyOf(tableNames);
        columnNames = List.copyOf(columnNames);
        orderColumns = List.copyOf(orderColumns);
        predicates = List.copyOf(predicates);
        columnNames2 = List.copyOf(columnNames2);
        dependencies = List.copyOf(dependencies);
        keyProperties = List.copyOf(keyProperties);
        bufferPoolsUsed = List.copyOf(bufferPoolsUsed);
    }
}
