package com.oxt.qor.tools.ql.plan;

import java.util.List;

/**
 * A column of a table, with its statistics and distribution values.
 *
 * @param statistics the column's statistics
 * @param distribution its distribution values, in record order
 */
public record Column(ColumnStatistics statistics, List<DistributionValue> distribution) {
    /**
     * Keeps an unmodifiable copy of the distribution values.
     *
     * @param statistics the column's statistics
     * @param distribution its distribution values, in record order
     */
    public Column {
        distribution = List.copyOf(distribution);
    }

    /**
     * The column's name.
     *
     * @return the name its statistics give
     */
    public String name() {
        return statistics.name();
    }
}
