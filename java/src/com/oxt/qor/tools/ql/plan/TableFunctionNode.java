package com.oxt.qor.tools.ql.plan;

/** A table function the plan reads. */
public final class TableFunctionNode extends Node {
    private final String functionName;
    private final String schema;

    TableFunctionNode(Common common, String functionName, String schema) {
        super(common);
        this.functionName = functionName;
        this.schema = schema;
    }

    @Override
    public NodeType type() {
        return NodeType.TABLE_FUNCTION;
    }

    /**
     * The function's name as its record gives it.
     *
     * @return the name
     */
    public String functionName() {
        return functionName;
    }

    /**
     * The function's schema.
     *
     * @return the schema
     */
    public String schema() {
        return schema;
    }
}
