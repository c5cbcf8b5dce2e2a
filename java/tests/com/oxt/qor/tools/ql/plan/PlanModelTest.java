package com.oxt.qor.tools.ql.plan;

import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertFalse;
import static org.junit.jupiter.api.Assertions.assertSame;
import static org.junit.jupiter.api.Assertions.assertThrows;
import static org.junit.jupiter.api.Assertions.assertTrue;

import com.oxt.qor.tools.ql.PlanSource;
import com.oxt.qor.tools.ql.TestPlans;
import java.io.ByteArrayOutputStream;
import java.util.List;
import java.util.stream.Collectors;
import org.junit.jupiter.api.DisplayName;
import org.junit.jupiter.api.Test;

/** The typed plan model: its values, its graph and its accessors. */
final class PlanModelTest {
    private static Plan sample(String name) throws Exception {
        return PlanSource.fromFile(TestPlans.sample(name));
    }

    private static <T extends Node> T node(Plan plan, int id, Class<T> type) {
        return type.cast(plan.node(id).orElseThrow());
    }

    private static List<Integer> ids(List<Node> nodes) {
        return nodes.stream().map(Node::id).collect(Collectors.toList());
    }

    @Test
    @DisplayName("the header and the statement's objects")
    void headerAndObjects() throws Exception {
        Plan plan = sample("three-table-join");
        assertEquals(new Header("LINUX64BIT", 1, 1200, 100.0, false, 0), plan.header());
        assertEquals(List.of("TS_DATA", "TS_INDEX"),
                     plan.tablespaces().stream().map(Tablespace::name).collect(Collectors.toList()));
        Tablespace data = plan.tablespaces().get(0);
        assertEquals(1, data.flag());
        assertEquals(32, data.integer1());
        assertEquals(16, data.integer2());
        assertEquals(7.5, data.value1());
        assertEquals(0.8999999762, data.value2());
        assertEquals(List.of(), plan.functions());
        assertEquals(List.of(new Bufferpool("DEFAULTBP", "", 1000, 4096, 0)), plan.bufferpools());
    }

    @Test
    @DisplayName("operators, tables and indexes with their fields and links")
    void graph() throws Exception {
        Plan plan = sample("three-table-join");
        assertEquals(14, plan.nodes().size());
        assertEquals(8, plan.nodes(OperatorNode.class).size(), "operators");
        assertEquals(4, plan.nodes(TableNode.class).size(), "tables");
        assertEquals(2, plan.nodes(IndexNode.class).size(), "indexes");

        Node root = plan.root().orElseThrow();
        assertEquals(1, root.id());
        assertEquals(NodeType.OPERATOR, root.type());
        assertFalse(root.parent().isPresent());
        assertEquals(List.of(), root.parents());

        OperatorNode fetch = node(plan, 7, OperatorNode.class);
        assertEquals("FETCH ", fetch.name());
        assertEquals("FETCH", fetch.operatorType());
        assertEquals(30.0, fetch.property().cardinality());
        assertEquals(7.25, fetch.cost().total());
        assertEquals(List.of(8, 9), ids(fetch.children()));
        assertEquals(List.of(4), ids(fetch.parents()));
        assertSame(plan.node(4).orElseThrow(), fetch.parent().orElseThrow());

        OperatorNode scan = node(plan, 5, OperatorNode.class);
        assertEquals(List.of(), scan.property().predicates());
        assertEquals(List.of(new Predicate(1, 0.02, "Q1.REGION = 'EU'")),
                     scan.argument("a6").orElseThrow().predicates());
        OperatorNode sort = node(plan, 2, OperatorNode.class);
        assertEquals(List.of(new OrderColumn(2, "SHOP.CUSTOMERS.NAME", SortDirection.ASCENDING)),
                     sort.argument("a10").orElseThrow().orderColumns());

        TableNode customers = node(plan, 6, TableNode.class);
        assertEquals("CUSTOMERS", customers.name());
        assertEquals("SHOP", customers.creator());
        assertEquals(2000, customers.statistics().card());
        assertEquals(80, customers.statistics().npages());
        assertEquals("TS_DATA", customers.statistics().tablespace());
        assertEquals(List.of("ID", "NAME", "REGION"),
                     customers.columns().stream().map(Column::name).collect(Collectors.toList()));
        assertEquals(List.of("CUSTOMERS_PK"), customers.indexes().stream().map(Index::indexName)
                                                       .collect(Collectors.toList()));

        IndexNode index = node(plan, 10, IndexNode.class);
        assertEquals("ORDERS_CUSTOMER_IX", index.name());
        assertEquals("ORDERS", index.tableName());
        assertEquals("SHOP", index.tableCreator());
        assertEquals(List.of(11), ids(index.children()));

        OperatorNode ixscan = node(plan, 9, OperatorNode.class);
        StartStopPredicate start = ixscan.argument("a6").orElseThrow().startStopPredicates().get(0);
        assertEquals(new StartStopPredicate(1, "SHOP.ORDERS.CUSTOMER_ID", 0, 0.001, ".",
                                            "Q2.CUSTOMER_ID = Q1.ID", "="), start);
    }

    @Test
    @DisplayName("a node listed twice is one node")
    void nodeListedTwice() throws Exception {
        Plan plan = sample("fetch-inline");
        assertEquals(List.of(1, 6, 7, 8, 5, 6, 7, 8, 9), ids(plan.records()));
        assertEquals(List.of(1, 6, 7, 8, 5, 9), ids(plan.nodes()));
        assertSame(plan.records().get(1), plan.records().get(5));
        Node inline = plan.node(6).orElseThrow();
        assertEquals(List.of(5), ids(inline.parents()));
        assertEquals(List.of(6, 9), ids(plan.node(5).orElseThrow().children()));
    }

    @Test
    @DisplayName("a shared sub-plan has all its parents")
    void sharedSubPlan() throws Exception {
        Plan plan = sample("shared-temp");
        Node temp = plan.node(4).orElseThrow();
        assertEquals("TEMP  ", temp.name());
        assertEquals(List.of(3, 8), ids(temp.parents()));
        assertEquals(8, temp.parentId(), "the parent its record names: the last to read it");
        assertSame(plan.node(8).orElseThrow(), temp.parent().orElseThrow());
        assertEquals(List.of(4), ids(plan.node(8).orElseThrow().children()));
        OperatorNode union = node(plan, 2, OperatorNode.class);
        assertFalse(union.hasInputArguments());
        assertEquals(List.of(), union.arguments());
    }

    @Test
    @DisplayName("each argument answers the accessor of its kind")
    void argumentsByKind() throws Exception {
        OperatorNode scan = node(sample("three-table-join"), 5, OperatorNode.class);
        assertTrue(scan.hasInputArguments());
        Argument columns = scan.argument("a3").orElseThrow();
        assertEquals(ArgumentKind.NAMES, columns.kind());
        assertSame(columns.names(), columns.value());
        Argument rows = scan.argument("a10").orElseThrow();
        assertEquals(ArgumentKind.I64, rows.kind());
        assertEquals(rows.integer(), rows.value());
        assertEquals(ArgumentKind.TEXT, scan.argument("a1").orElseThrow().kind());
        assertFalse(scan.argument("a99").isPresent());

        IllegalStateException e = assertThrows(IllegalStateException.class, columns::integer);
        assertEquals("argument a3 is a list of names, not an integer", e.getMessage());
        e = assertThrows(IllegalStateException.class, rows::predicates);
        assertEquals("argument a10 is an integer (i64), not a list of predicates", e.getMessage());
        assertThrows(IllegalStateException.class, rows::text);
        assertThrows(IllegalStateException.class, rows::number);
        assertThrows(UnsupportedOperationException.class, () -> columns.names().add("X"));
    }

    // ---- Arrays written here, to show one decoding rule each ----

    /** Little-endian integers and UCS-2 texts, as the arrays hold them. */
    static final class Bytes {
        private final ByteArrayOutputStream out = new ByteArrayOutputStream();

        Bytes u32(long v) {
            for (int k = 0; k < 4; k++) {
                out.write((int) (v >>> (8 * k)) & 0xFF);
            }
            return this;
        }

        Bytes units(int... units) {
            u32(2L * units.length);
            for (int u : units) {
                out.write(u >>> 8);
                out.write(u & 0xFF);
            }
            return this;
        }

        Bytes text(String s) {
            return units(s.chars().toArray());
        }

        byte[] bytes() {
            return out.toByteArray();
        }
    }

    /** A global block without objects whose machine class holds these code units. */
    static byte[] globalBlock(int headerFlag, int... machineClass) {
        byte[] body = new Bytes().units(machineClass).text("4").text("-2").text("1.5000000000")
            .u32(1).u32(headerFlag).u32(0).u32(0).u32(0).bytes();
        Bytes all = new Bytes().u32(body.length);
        all.out.writeBytes(body);
        return all.bytes();
    }

    @Test
    @DisplayName("texts, signs and an empty node array")
    void textsAndSigns() throws Exception {
        byte[] global = globalBlock(-1, 'G', 'r', 0xF6, 0xDF, 'e', ' ',
                                    0xD83D, 0xDE00, ' ', 0xDC00, 0, 0);
        Plan plan = Plan.decode(global, new byte[0]);
        // Trailing zero units are padding; a pair is one character; a lone
        // surrogate is U+FFFD.
        assertEquals(new Header("Gr\u00f6\u00dfe \uD83D\uDE00 \uFFFD", 4, -2, 1.5, true, -1),
                     plan.header());
        assertEquals(List.of(), plan.nodes());
        assertFalse(plan.root().isPresent());
        assertThrows(NullPointerException.class, () -> Plan.decode(null, new byte[0]));
        assertThrows(NullPointerException.class, () -> Plan.decode(global, null));
    }

    @Test
    @DisplayName("values a field cannot hold are refused with their offset")
    void valuesOutOfRange() {
        byte[] flag = globalBlock(128, 'M');
        PlanFormatException e = assertThrows(PlanFormatException.class,
                                             () -> Plan.decode(flag, new byte[0]));
        assertEquals(PlanFormatException.Array.GLOBAL_INFO, e.array());
        assertEquals(flag.length - 16, e.offset(), "the header flag");
        assertTrue(e.getMessage().contains("is not a signed 8-bit value"), e.getMessage());

        byte[] odd = globalBlock(0, 'M');
        odd[4] = 3;  // the machine class's length
        e = assertThrows(PlanFormatException.class, () -> Plan.decode(odd, new byte[0]));
        assertEquals(4, e.offset());
        assertTrue(e.getMessage().contains("text length 3 is odd"), e.getMessage());
    }
}
