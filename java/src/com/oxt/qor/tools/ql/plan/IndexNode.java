package com.oxt.qor.tools.ql.plan;

/** An index the plan reads; its table is its child. */
public final class IndexNode extends Node {
    private final String tableName;
    private final String tableCreator;

    IndexNode(Common common, String tableName, String tableCreator) {
        super(common);
        this.tableName = tableName;
        this.tableCreator = tableCreator;
    }

    @Override
    public NodeType type() {
        return NodeType.INDEX;
    }

    /**
     * The name of the index's table.
     *
     * @return the table name
     */
    public String tableName() {
        return tableName;
    }

    /**
     * The creator (schema) of the index's table.
     *
     * @return the table's creator
     */
    public String tableCreator() {
        return tableCreator;
    }
}
