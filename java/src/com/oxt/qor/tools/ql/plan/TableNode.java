package com.oxt.qor.tools.ql.plan;

import java.util.List;

/** A table the plan reads, with its statistics, columns and indexes. */
public final class TableNode extends Node {
    private final TableStatistics statistics;
    private final List<Column> columns;
    private final List<Index> indexes;

    TableNode(Common common, TableStatistics statistics, List<Column> columns,
              List<Index> indexes) {
        super(common);
        this.statistics = statistics;
        this.columns = List.copyOf(columns);
        this.indexes = List.copyOf(indexes);
    }

    @Override
    public NodeType type() {
        return NodeType.TABLE;
    }

    /**
     * The table's creator (schema).
     *
     * @return the creator its statistics give
     */
    public String creator() {
        return statistics.tableCreator();
    }

    /**
     * The table's statistics.
     *
     * @return the statistics
     */
    public TableStatistics statistics() {
        return statistics;
    }

    /**
     * The table's columns, in record order.
     *
     * @return the columns
     */
    public List<Column> columns() {
        return columns;
    }

    /**
     * All indexes of the table, used by the plan or not, in record order.
     *
     * @return the indexes
     */
    public List<Index> indexes() {
        return indexes;
    }
}
