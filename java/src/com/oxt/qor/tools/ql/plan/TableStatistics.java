package com.oxt.qor.tools.ql.plan;

/**
 * The statistics of a table, in record order.
 *
 * @param tableName the table's name
 * @param tableCreator its creator (schema)
 * @param createTime when it was created
 * @param statsTime when its statistics were collected
 * @param tablespace its table space
 * @param indexTablespace the table space of its indexes
 * @param longTablespace the table space of its long values
 * @param npages the number of pages holding rows
 * @param fpages the number of pages in use
 * @param card the number of rows
 * @param colcount the number of columns
 * @param overflow the number of overflow rows
 * @param defaultStatsFlag whether the statistics are defaults (an 8-bit value)
 * @param tableByte2 the second byte of the record
 * @param activeBlocks the number of active blocks
 * @param tableValue1 the first unsigned value, 0 to 2<sup>32</sup> - 1
 * @param tableValue2 the second value
 * @param tableDouble1 the first number
 * @param tableDouble2 the second number
 * @param tableShort1 the 16-bit value
 * @param tableText1 the further text
 */
public record TableStatistics(String tableName, String tableCreator, String createTime,
                              String statsTime, String tablespace, String indexTablespace,
                              String longTablespace, long npages, long fpages, long card,
                              int colcount, long overflow, int defaultStatsFlag, int tableByte2,
                              long activeBlocks, long tableValue1, int tableValue2,
                              double tableDouble1, double tableDouble2, int tableShort1,
                              String tableText1) {
}
