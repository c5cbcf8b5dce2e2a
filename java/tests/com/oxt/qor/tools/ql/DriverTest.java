package com.oxt.qor.tools.ql;

import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertNotNull;
import static org.junit.jupiter.api.Assertions.assertSame;
import static org.junit.jupiter.api.Assertions.assertTrue;

import com.oxt.qor.tools.ql.plan.Node;
import com.oxt.qor.tools.ql.plan.Plan;
import com.oxt.qor.tools.ql.plan.PlanFormatException;
import java.nio.ByteBuffer;
import java.nio.ByteOrder;
import java.nio.charset.StandardCharsets;
import java.nio.file.Paths;
import java.util.ArrayList;
import java.util.List;
import java.util.stream.Stream;
import org.junit.jupiter.api.AfterAll;
import org.junit.jupiter.api.BeforeAll;
import org.junit.jupiter.api.DisplayName;
import org.junit.jupiter.api.Test;
import org.junit.jupiter.params.ParameterizedTest;
import org.junit.jupiter.params.provider.MethodSource;

/**
 * Plan requests through the viewer's entry point {@link QLDriver} in a real
 * JVM, on statements of the SQLite database that the system property
 * qor.plans names (written by the plan fixture program).
 */
final class DriverTest {
    private static PlanConnection db;

    @BeforeAll
    static void connect() throws Exception {
        db = PlanConnection.open(Paths.get(System.getProperty("qor.plans")));
    }

    @AfterAll
    static void disconnect() {
        db.close();
    }

    /** Makes the request for the plan in row id as prepared by adjust. */
    static QLRequest request(int id, java.util.function.Consumer<QLRequest> adjust)
        throws PlanException {
        try (PlanStatement s = db.execute("SELECT SNAPSHOT FROM plans WHERE id = " + id)) {
            QLRequest r = s.newRequest();
            adjust.accept(r);
            QLDriver.processQuillonGraph(r);
            return r;
        }
    }

    static QLRequest request(int id) throws PlanException {
        return request(id, r -> { });
    }

    static ByteBuffer le(byte[] bytes, int offset) {
        ByteBuffer b = ByteBuffer.wrap(bytes);
        b.order(ByteOrder.LITTLE_ENDIAN);
        b.position(offset);
        return b;
    }

    /** A text: a little-endian length 2n, then n big-endian UCS-2 units. */
    static String text(ByteBuffer b) {
        int length = b.getInt();
        byte[] units = new byte[length];
        b.get(units);
        String s = new String(units, StandardCharsets.UTF_16BE);
        int end = s.length();
        while (end > 0 && s.charAt(end - 1) == '\0') {
            end--;
        }
        return s.substring(0, end);
    }

    /** The records of a successful request, as the strict decoder reads them. */
    static List<Node> records(QLRequest r) throws PlanFormatException {
        assertEquals(0, r.rc, "rc");
        assertNotNull(r.pGlobalInfo, "global information block");
        assertNotNull(r.pFlatNodes, "node records");
        return Plan.decode(r.pGlobalInfo, r.pFlatNodes).records();
    }

    @Test
    @DisplayName("a plan decodes into its node records")
    void returnOverUnion() throws Exception {
        List<Node> nodes = records(request(1));
        assertEquals(4, nodes.size(), "node count");
        String[] names = {"RETURN", "UNION ", "IXAND", "IXAND"};
        int[] parents = {0, 1, 2, 2};
        for (int i = 0; i < 4; i++) {
            Node n = nodes.get(i);
            assertEquals('O', n.type().code(), "type of node " + (i + 1));
            assertEquals(i + 1, n.id(), "id of node " + (i + 1));
            assertEquals(parents[i], n.parentId(), "parent of node " + (i + 1));
            assertEquals(names[i], n.name(), "name of node " + (i + 1));
        }
        assertEquals(List.of(2), nodes.get(0).childIds(), "children of RETURN");
        assertEquals(List.of(3, 4), nodes.get(1).childIds(), "children of UNION");
        assertEquals(List.of(), nodes.get(2).childIds(), "children of IXAND");
    }

    @Test
    @DisplayName("the global block carries the header values")
    void globalBlock() throws Exception {
        QLRequest r = request(1);
        assertEquals(0, r.rc, "rc");
        ByteBuffer b = le(r.pGlobalInfo, 0);
        assertEquals(r.pGlobalInfo.length - 4, b.getInt(), "byte count");
        assertEquals("LINUX64BIT", text(b), "machine class");
        assertEquals("1", text(b), "query degree");
        assertEquals("1200", text(b), "database heap");
        assertEquals("100.0000000000", text(b), "communication speed");
    }

    @Test
    @DisplayName("a row that is not there gives 100")
    void noRow() throws Exception {
        QLRequest r = request(99);
        assertEquals(100, r.rc, "rc");
        assertTrue(r.pFlatNodes == null && r.pGlobalInfo == null, "no arrays");
    }

    @Test
    @DisplayName("an unknown connection gives -2")
    void unknownConnection() throws Exception {
        assertEquals(-2, request(1, r -> r.jdbcHandle = 987654).rc, "rc");
    }

    @Test
    @DisplayName("a statement of another connection gives -1")
    void statementOfAnotherConnection() throws Exception {
        try (PlanConnection other = PlanConnection.open(Paths.get(System.getProperty("qor.plans")))) {
            QLRequest r = request(101, q -> q.jdbcHandle = other.handle());
            // The other connection cannot read the locator of this one's row.
            assertEquals(-1, r.rc, "rc");
        }
    }

    @Test
    @DisplayName("a plan that cannot be built gives -1 and keeps the arrays")
    void cannotBuild() throws Exception {
        byte[] before = {1, 2, 3};
        QLRequest r = request(2, q -> {
            q.pFlatNodes = before;
            q.pGlobalInfo = before;
        });
        assertEquals(-1, r.rc, "rc");
        assertSame(before, r.pFlatNodes, "node array untouched");
        assertSame(before, r.pGlobalInfo, "global array untouched");
    }

    @Test
    @DisplayName("strings in another code page are converted")
    void convertedStrings() throws Exception {
        assertEquals(1, records(request(3)).size(), "one node");
    }

    @Test
    @DisplayName("null texts do not disturb the runtime")
    void nullTexts() throws Exception {
        QLRequest r = request(1, q -> {
            q.stmtText = null;
            q.selectList = null;
            q.version2 = null;
            q.userid = null;
        });
        // Without a select list no conversion is asked for; the plan builds.
        assertEquals(4, records(r).size(), "node count");
    }

    /** Declares rc but none of the other fields. */
    static final class RcOnly {
        public int rc = 42;
    }

    @Test
    @DisplayName("a request class without the fields is left alone")
    void missingFields() {
        RcOnly r = new RcOnly();
        QLDriver.processQuillonGraph(r);
        assertEquals(1, r.rc, "rc");
        QLDriver.processQuillonGraph(null);
    }

    /**
     * A plan of the fixture database and its nodes in walk order, one text
     * each: two blanks per level below the root, the node type, ':' and the
     * name with its trailing blanks.
     */
    static final class PlanCase {
        final int row;
        final String[] tree;

        PlanCase(int row, String... tree) {
            this.row = row;
            this.tree = tree;
        }

        @Override
        public String toString() {
            return "row " + row;
        }
    }

    /** Rows 100 + record type: one plan around each operator type; row 200: all of them. */
    static final PlanCase[] PLANS = {
        new PlanCase(101, "O:RETURN", "  O:TBSCAN", "    T:ORDERS"),
        new PlanCase(102, "O:RETURN", "  O:NLJOIN", "    O:TBSCAN", "      T:CUSTOMER",
                     "    O:IXSCAN", "      I:ORDERS_IX2", "        T:ORDERS"),
        new PlanCase(103, "O:RETURN", "  O:MSJOIN", "    O:SORT  ", "      O:TBSCAN",
                     "        T:ORDERS", "    O:SORT  ", "      O:TBSCAN", "        T:CUSTOMER"),
        new PlanCase(104, "O:RETURN", "  O:FILTER", "    O:TBSCAN", "      T:ORDERS"),
        new PlanCase(105, "O:RETURN", "  O:FETCH ", "    T:ORDERS", "    O:IXSCAN",
                     "      I:ORDERS_IX2", "        T:ORDERS"),
        new PlanCase(106, "O:RETURN", "  O:INSERT", "    O:TBSCAN", "      F:GENROWS"),
        // The return's trailing tables: one below its index, one alone.
        new PlanCase(107, "O:RETURN", "  I:ORDERS_IX2", "    T:ORDERS", "  T:CUSTOMER",
                     "  O:TBSCAN", "    T:ORDERS"),
        new PlanCase(108, "O:RETURN", "  O:UNIQUE", "    O:SORT  ", "      O:TBSCAN",
                     "        T:ORDERS"),
        new PlanCase(109, "O:RETURN", "  O:TQUEUE", "    O:TBSCAN", "      T:ORDERS"),
        new PlanCase(110, "O:RETURN", "  O:HSJOIN", "    O:TBSCAN", "      T:ORDERS",
                     "    O:TBSCAN", "      T:CUSTOMER"),
        new PlanCase(111, "O:RETURN", "  O:RQUERY", "    I:RORDERS_IX2", "      T:RORDERS"),
        new PlanCase(112, "O:RETURN", "  O:EISCAN", "    I:ORDERS_IX2", "      T:ORDERS"),
        new PlanCase(114, "O:RETURN", "  O:RPD", "    I:RORDERS_IX2", "      T:RORDERS"),
        new PlanCase(116, "O:RETURN", "  O:IXSCAN", "    I:ORDERS_IX2", "      T:ORDERS"),
        new PlanCase(117, "O:RETURN", "  O:SORT  ", "    O:TBSCAN", "      T:ORDERS"),
        new PlanCase(118, "O:RETURN", "  O:NLJOIN", "    O:TBSCAN", "      T:DOCS",
                     "    O:XSCAN"),
        new PlanCase(119, "O:RETURN", "  O:DELETE", "    O:TBSCAN", "      T:ORDERS"),
        // The union reads one temporary result twice: one node, listed once.
        new PlanCase(120, "O:RETURN", "  O:UNION ", "    O:TEMP  ", "      O:TBSCAN",
                     "        T:ORDERS"),
        new PlanCase(121, "O:RETURN", "  O:CMPEXP", "    O:TBSCAN", "      T:ORDERS"),
        new PlanCase(122, "O:RETURN", "  O:PIPE  ", "    O:TBSCAN", "      T:ORDERS"),
        new PlanCase(123, "O:RETURN", "  O:UPDATE", "    O:TBSCAN", "      T:ORDERS"),
        new PlanCase(124, "O:RETURN", "  O:XANDOR", "    O:XISCAN", "      I:DOCS_IX2",
                     "        T:DOCS", "    O:XISCAN", "      I:DOCS_IX2", "        T:DOCS"),
        new PlanCase(125, "O:RETURN", "  O:GRPBY ", "    O:SORT  ", "      O:TBSCAN",
                     "        T:ORDERS"),
        new PlanCase(126, "O:RETURN", "  O:FETCH ", "    T:ORDERS", "    O:RIDSCN",
                     "      O:IXAND", "        O:IXSCAN", "          I:ORDERS_IX2",
                     "            T:ORDERS", "        O:IXSCAN", "          I:ORDERS_IX2",
                     "            T:ORDERS"),
        new PlanCase(127, "O:RETURN", "  O:UNION ", "    O:TBSCAN", "      T:ORDERS",
                     "    O:TBSCAN", "      T:CUSTOMER"),
        new PlanCase(128, "O:RETURN", "  O:FETCH ", "    T:ORDERS", "    O:RIDSCN",
                     "      O:SORT  ", "        O:IXSCAN", "          I:ORDERS_IX2",
                     "            T:ORDERS"),
        new PlanCase(130, "O:RETURN", "  O:SHIP", "    I:RORDERS_IX2", "      T:RORDERS"),
        new PlanCase(132, "O:RETURN", "  O:XISCAN", "    I:DOCS_IX2", "      T:DOCS"),
        new PlanCase(200,
                     "O:RETURN",
                     "  T:CUSTOMER",
                     "  O:INSERT",
                     "    O:UNIQUE",
                     "      O:TQUEUE",
                     "        O:UNION ",
                     "          O:GRPBY ",
                     "            O:SORT  ",
                     "              O:HSJOIN",
                     "                O:TBSCAN",
                     "                  T:ORDERS",
                     "                O:MSJOIN",
                     "                  O:TEMP  ",
                     "                    O:TBSCAN",
                     "                      F:GENROWS",
                     "          O:FILTER",
                     "            O:NLJOIN",
                     "              O:FETCH ",
                     "                T:ORDERS",
                     "                O:RIDSCN",
                     "                  O:IXAND",
                     "                    O:IXSCAN",
                     "                      I:ORDERS_IX2",
                     "                        T:ORDERS",
                     "                    O:EISCAN",
                     "                      I:ORDERS_IX2",
                     "                        T:ORDERS",
                     "              O:XSCAN",
                     "          O:DELETE",
                     "            O:UPDATE",
                     "              O:PIPE  ",
                     "                O:CMPEXP",
                     "                  O:TBSCAN",
                     "          O:XANDOR",
                     "            O:XISCAN",
                     "              I:DOCS_IX2",
                     "                T:DOCS",
                     "            O:XISCAN",
                     "              I:DOCS_IX2",
                     "                T:DOCS",
                     "          O:SHIP",
                     "            I:RORDERS_IX2",
                     "              T:RORDERS",
                     "          O:RQUERY",
                     "            T:CUSTOMER",
                     "          O:RPD",
                     "            I:RORDERS_IX2",
                     "              T:RORDERS"),
    };

    static Stream<PlanCase> plans() {
        return Stream.of(PLANS);
    }

    /**
     * The plan decodes, and its records are the tree's nodes in walk order,
     * numbered by position, each with the parent the tree gives it; every
     * child a record lists names that record as its parent, and every node
     * is among its parent's children.
     */
    @ParameterizedTest(name = "the plan in {0} decodes into its tree")
    @MethodSource("plans")
    void decodesIntoTree(PlanCase c) throws Exception {
        List<Node> nodes = records(request(c.row));
        assertEquals(c.tree.length, nodes.size(), "node count");

        // Position (1-based) of the last node seen at each depth.
        List<Integer> open = new ArrayList<>();
        for (int i = 0; i < c.tree.length; i++) {
            String line = c.tree[i];
            int blanks = 0;
            while (line.charAt(blanks) == ' ') {
                blanks++;
            }
            int depth = blanks / 2;
            while (open.size() > depth) {
                open.remove(open.size() - 1);
            }
            int parent = depth == 0 ? 0 : open.get(depth - 1);
            open.add(i + 1);

            Node n = nodes.get(i);
            String what = "node " + (i + 1) + " (" + line.trim() + ")";
            assertEquals(line.charAt(blanks), n.type().code(), "type of " + what);
            assertEquals(line.substring(blanks + 2), n.name(), "name of " + what);
            assertEquals(i + 1, n.id(), "id of " + what);
            assertEquals(parent, n.parentId(), "parent of " + what);
            if (parent != 0) {
                assertTrue(nodes.get(parent - 1).childIds().contains(n.id()),
                           what + " among its parent's children");
            }
            for (int child : n.childIds()) {
                assertTrue(child >= 1 && child <= nodes.size(), "child " + child + " of " + what);
                assertEquals(n.id(), nodes.get(child - 1).parentId(), "parent of child " + child);
            }
        }
    }
}
