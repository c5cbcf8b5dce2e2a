package com.oxt.qor.tools.ql.plan;

/**
 * The statistics of a column, in record order.
 *
 * @param name the column's name
 * @param colcard the number of distinct values
 * @param colno the column's number (a 16-bit unsigned value)
 * @param typeSchema the schema of its type
 * @param typeName the name of its type
 * @param length its length
 * @param scale its scale (a 16-bit value)
 * @param avgcollen its average length
 * @param nmostfreq the number of most frequent values kept
 * @param nquantiles the number of quantiles kept
 * @param high2key the second highest value
 * @param low2key the second lowest value
 * @param partitionKeySeq its position in the partitioning key (a 16-bit value)
 * @param subCount the number of sub-elements (a 16-bit value)
 * @param subDelimitedLength the length of delimited sub-elements (a 16-bit value)
 */
public record ColumnStatistics(String name, long colcard, int colno, String typeSchema,
                               String typeName, int length, int scale, int avgcollen,
                               int nmostfreq, int nquantiles, String high2key, String low2key,
                               int partitionKeySeq, int subCount, int subDelimitedLength) {
}
