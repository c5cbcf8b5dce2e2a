package com.oxt.qor.tools.ql.plan;

import java.util.ArrayList;
import java.util.Collections;
import java.util.List;
import java.util.Optional;

/**
 * One node of a plan graph: an {@link OperatorNode operator}, a
 * {@link TableNode table}, an {@link IndexNode index} or a
 * {@link TableFunctionNode table function}.
 *
 * <p>Nodes are linked both ways. {@link #children()} are the nodes its
 * record lists, in record order; {@link #parents()} are all nodes that list
 * it as a child, so a sub-plan that several operators read (a shared
 * temporary table) has several parents. {@link #parent()} is the one parent
 * the node's own record names.
 */
public abstract sealed class Node permits OperatorNode, TableNode, IndexNode, TableFunctionNode {
    private final int id;
    private final int parentId;
    private final String name;
    private final List<Integer> childIds;
    private final int offset;
    private final int recordSize;
    private List<Node> children = List.of();
    private final List<Node> parents = new ArrayList<>();
    private Node parent;

    Node(Common common) {
        this.id = common.id;
        this.parentId = common.parentId;
        this.name = common.name;
        this.childIds = List.copyOf(common.childIds);
        this.offset = common.offset;
        this.recordSize = common.recordSize;
    }

    /** The node part that every record starts with. */
    static final class Common {
        int id;
        int parentId;
        String name;
        List<Integer> childIds = new ArrayList<>();
        int offset;
        int recordSize;
    }

    /**
     * What the node stands for.
     *
     * @return the node's type
     */
    public abstract NodeType type();

    /**
     * The node's number in the plan, unique among its nodes.
     *
     * @return a positive number
     */
    public int id() {
        return id;
    }

    /**
     * The name the record gives: an operator's type name as the record holds
     * it (trailing blanks included, such as "SORT  "), or the table's,
     * index's or function's name.
     *
     * @return the name
     */
    public String name() {
        return name;
    }

    /**
     * The number of the parent the node's record names.
     *
     * @return the number, or 0 for a node without parent
     */
    public int parentId() {
        return parentId;
    }

    /**
     * The parent the node's record names.
     *
     * @return the parent, or empty for the root
     */
    public Optional<Node> parent() {
        return Optional.ofNullable(parent);
    }

    /**
     * Every node that lists this one as a child, in plan order.
     *
     * @return the parents; empty for the root
     */
    public List<Node> parents() {
        return Collections.unmodifiableList(parents);
    }

    /**
     * The nodes this one's record lists as children, in record order.
     *
     * @return the children
     */
    public List<Node> children() {
        return children;
    }

    /**
     * The numbers of {@link #children()}, in record order.
     *
     * @return the children's numbers
     */
    public List<Integer> childIds() {
        return childIds;
    }

    /**
     * Where the node's record starts in the node array (its first listing).
     *
     * @return the byte offset
     */
    public int offset() {
        return offset;
    }

    /**
     * The size of the node's record, its length field included.
     *
     * @return the size in bytes
     */
    public int recordSize() {
        return recordSize;
    }

    void link(Node parentNode, List<Node> childNodes) {
        this.parent = parentNode;
        this.children = List.copyOf(childNodes);
        for (Node c : children) {
            if (!c.parents.contains(this)) {
                c.parents.add(this);
            }
        }
    }

    @Override
    public String toString() {
        return type().code() + " " + id + " " + name.stripTrailing();
    }
}
