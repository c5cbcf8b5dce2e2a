package com.oxt.qor.tools.ql.plan;

import java.util.ArrayList;
import java.util.Arrays;
import java.util.Collections;
import java.util.LinkedHashMap;
import java.util.List;
import java.util.Map;
import java.util.Objects;
import java.util.Optional;

/**
 * A decoded plan: its header values, the table spaces, functions and buffer
 * pools the statement refers to, and the graph of its nodes.
 *
 * <p>The node array lists some nodes twice (the inline input of a fetch),
 * with the same record each time. {@link #records()} keeps the array's
 * listing; {@link #nodes()} holds every node once.
 *
 * <pre>{@code
 * Plan plan = Plan.decode(request.pGlobalInfo, request.pFlatNodes);
 * for (OperatorNode op : plan.nodes(OperatorNode.class)) {
 *     System.out.println(op.id() + " " + op.operatorType() + " " + op.cost().total());
 * }
 * }</pre>
 */
public final class Plan {
    private final Header header;
    private final List<Tablespace> tablespaces;
    private final List<Function> functions;
    private final List<Bufferpool> bufferpools;
    private final List<Node> records;
    private final List<Node> nodes;
    private final Map<Integer, Node> byId;

    private Plan(Header header, List<Tablespace> tablespaces, List<Function> functions,
                 List<Bufferpool> bufferpools, List<Node> records, Map<Integer, Node> byId) {
        this.header = header;
        this.tablespaces = List.copyOf(tablespaces);
        this.functions = List.copyOf(functions);
        this.bufferpools = List.copyOf(bufferpools);
        this.records = Collections.unmodifiableList(records);
        this.nodes = List.copyOf(byId.values());
        this.byId = byId;
    }

    /**
     * Decodes the two arrays a plan request returns.
     *
     * @param globalInfo the global information block, exactly as returned
     * @param flatNodes the node records, exactly as returned; empty for a
     *     plan without node records
     * @return the plan
     * @throws PlanFormatException when an array is damaged: a length, count or
     *     value that does not fit, or records that do not form a graph (a
     *     child or parent that is not in the plan, a node listed twice with
     *     different records)
     * @throws NullPointerException when an array is null
     */
    public static Plan decode(byte[] globalInfo, byte[] flatNodes) throws PlanFormatException {
        Objects.requireNonNull(globalInfo, "globalInfo");
        Objects.requireNonNull(flatNodes, "flatNodes");
        List<Tablespace> tablespaces = new ArrayList<>();
        List<Function> functions = new ArrayList<>();
        List<Bufferpool> bufferpools = new ArrayList<>();
        Header header = PlanDecoder.global(
            new ArrayReader(globalInfo, PlanFormatException.Array.GLOBAL_INFO), tablespaces,
            functions, bufferpools);

        ArrayReader r = new ArrayReader(flatNodes, PlanFormatException.Array.NODES);
        List<Node> records = new ArrayList<>();
        Map<Integer, Node> byId = new LinkedHashMap<>();
        for (int k = 0; r.position() < flatNodes.length; k++) {
            Node n = PlanDecoder.node(r, k);
            Node first = byId.get(n.id());
            if (first == null) {
                byId.put(n.id(), n);
                records.add(n);
            } else if (sameRecord(flatNodes, first, n)) {
                records.add(first);
            } else {
                throw new PlanFormatException(PlanFormatException.Array.NODES, n.offset(),
                    "node record[" + k + "]: node " + n.id() + " is listed again with another"
                    + " record than at byte " + first.offset());
            }
        }
        link(byId);
        return new Plan(header, tablespaces, functions, bufferpools, records, byId);
    }

    private static boolean sameRecord(byte[] bytes, Node a, Node b) {
        return a.recordSize() == b.recordSize()
            && Arrays.equals(bytes, a.offset(), a.offset() + a.recordSize(), bytes, b.offset(),
                             b.offset() + b.recordSize());
    }

    // Links every node to its children and parents; each must be in the plan.
    private static void link(Map<Integer, Node> byId) throws PlanFormatException {
        for (Node n : byId.values()) {
            List<Node> children = new ArrayList<>(n.childIds().size());
            for (int id : n.childIds()) {
                Node child = byId.get(id);
                if (child == null) {
                    throw notInPlan(n, "child " + id);
                }
                children.add(child);
            }
            Node parent = null;
            if (n.parentId() != 0) {
                parent = byId.get(n.parentId());
                if (parent == null) {
                    throw notInPlan(n, "parent " + n.parentId());
                }
            }
            n.link(parent, children);
        }
    }

    private static PlanFormatException notInPlan(Node n, String what) {
        return new PlanFormatException(PlanFormatException.Array.NODES, n.offset(),
            "node " + n.id() + " (" + n.name().stripTrailing() + "): its " + what
            + " is not a node of the plan");
    }

    /**
     * The statement-level values of the plan.
     *
     * @return the header
     */
    public Header header() {
        return header;
    }

    /**
     * The table spaces the statement refers to, in record order.
     *
     * @return the table spaces
     */
    public List<Tablespace> tablespaces() {
        return tablespaces;
    }

    /**
     * The functions the statement refers to, in record order.
     *
     * @return the functions
     */
    public List<Function> functions() {
        return functions;
    }

    /**
     * The buffer pools the statement refers to, in record order.
     *
     * @return the buffer pools
     */
    public List<Bufferpool> bufferpools() {
        return bufferpools;
    }

    /**
     * Every node once, in the order of its first record.
     *
     * @return the nodes
     */
    public List<Node> nodes() {
        return nodes;
    }

    /**
     * The nodes of one kind, in the order of {@link #nodes()}.
     *
     * @param <T> the kind of node
     * @param type {@code OperatorNode.class}, {@code TableNode.class}, ...
     * @return the nodes of that kind
     */
    public <T extends Node> List<T> nodes(Class<T> type) {
        List<T> out = new ArrayList<>();
        for (Node n : nodes) {
            if (type.isInstance(n)) {
                out.add(type.cast(n));
            }
        }
        return out;
    }

    /**
     * The nodes as the node array lists them: a node listed twice is here
     * twice (the same object).
     *
     * @return one entry per record
     */
    public List<Node> records() {
        return records;
    }

    /**
     * The node with this number.
     *
     * @param id the node's number
     * @return the node, or empty when the plan has none of that number
     */
    public Optional<Node> node(int id) {
        return Optional.ofNullable(byId.get(id));
    }

    /**
     * The root of the plan: the first node without a parent.
     *
     * @return the root, or empty for a plan without nodes
     */
    public Optional<Node> root() {
        for (Node n : nodes) {
            if (n.parentId() == 0) {
                return Optional.of(n);
            }
        }
        return Optional.empty();
    }
}
