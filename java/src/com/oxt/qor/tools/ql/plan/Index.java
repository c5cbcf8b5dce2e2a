package com.oxt.qor.tools.ql.plan;

import java.util.List;

/**
 * An index of a table, with its statistics; the numbered fields keep the
 * numbering of the index statistics record.
 *
 * @param indexName the index's name
 * @param indexCreator its creator (schema)
 * @param createTime when it was created
 * @param statsTime when its statistics were collected
 * @param a9 field a9
 * @param a29 field a29
 * @param a5 field a5
 * @param a6 field a6
 * @param a7 field a7
 * @param a14 field a14
 * @param a15 field a15
 * @param a16 field a16
 * @param a8 field a8
 * @param uniqueRule the uniqueness rule byte (0 to 255)
 * @param a4 field a4
 * @param convertedUnique whether the index was converted to a unique one
 * @param a13 field a13
 * @param a33IsOne whether field a33 is 1
 * @param firstPairs the first list of value pairs
 * @param secondPairs the second list of value pairs
 * @param a17to22 fields a17 to a22, in this order
 * @param a23 field a23
 * @param a24 field a24
 * @param a25 field a25
 * @param a26 field a26
 * @param a27 field a27
 * @param a28 field a28
 */
public record Index(String indexName, String indexCreator, String createTime, String statsTime,
                    int a9, double a29, long a5, int a6, long a7, long a14, long a15, long a16,
                    long a8, int uniqueRule, int a4, boolean convertedUnique, long a13,
                    boolean a33IsOne, List<IndexPair> firstPairs, List<IndexPair> secondPairs,
                    List<Double> a17to22, long a23, long a24, long a25, int a26, double a27,
                    double a28) {
    /**
     * Keeps unmodifiable copies of the lists.
     *
     * @param indexName the index's name
     * @param indexCreator its creator (schema)
     * @param createTime when it was created
     * @param statsTime when its statistics were collected
     * @param a9 field a9
     * @param a29 field a29
     * @param a5 field a5
     * @param a6 field a6
     * @param a7 field a7
     * @param a14 field a14
     * @param a15 field a15
     * @param a16 field a16
     * @param a8 field a8
     * @param uniqueRule the uniqueness rule byte
     * @param a4 field a4
     * @param convertedUnique whether the index was converted to a unique one
     * @param a13 field a13
     * @param a33IsOne whether field a33 is 1
     * @param firstPairs the first list of value pairs
     * @param secondPairs the second list of value pairs
     * @param a17to22 fields a17 to a22, in this order
     * @param a23 field a23
     * @param a24 field a24
     * @param a25 field a25
     * @param a26 field a26
     * @param a27 field a27
     * @param a28 field a28
     */
    public Index {
        firstPairs = List.copyOf(firstPairs);
        secondPairs = List.copyOf(secondPairs);
        a17to22 = List.copyOf(a17to22);
    }
}
