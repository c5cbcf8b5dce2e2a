package com.oxt.qor.tools.ql;

import static com.oxt.qor.tools.ql.TestHarness.check;
import static com.oxt.qor.tools.ql.TestHarness.checkEquals;

import java.nio.ByteBuffer;
import java.nio.ByteOrder;
import java.nio.charset.StandardCharsets;
import java.util.ArrayList;
import java.util.Arrays;
import java.util.List;

/**
 * Plan requests in a real JVM, through the call-level interface over the
 * SQLite database that the system property qor.plans names (written by the
 * plan fixture program).
 */
public final class PlanTest {
    /** One node record as the viewer reads it: the node part only. */
    static final class Node {
        char type;
        int id;
        int parent;
        String name;
        List<Integer> children = new ArrayList<>();
    }

    private static int dbc;

    public static void main(String[] args) {
        String path = System.getProperty("qor.plans");
        dbc = TestDatabase.connect(path);
        TestHarness h = new TestHarness();
        h.run("a plan decodes into its node records", PlanTest::returnOverUnion);
        h.run("the global block carries the header values", PlanTest::globalBlock);
        h.run("a row that is not there gives 100", PlanTest::noRow);
        h.run("an unknown connection gives -2", PlanTest::unknownConnection);
        h.run("a plan that cannot be built gives -1 and keeps the arrays", PlanTest::cannotBuild);
        h.run("strings in another code page are converted", PlanTest::convertedStrings);
        h.run("null texts do not disturb the runtime", PlanTest::nullTexts);
        h.run("a request class without the fields is left alone", PlanTest::missingFields);
        for (PlanCase c : PLANS) {
            h.run("the plan in row " + c.row + " decodes into its tree", () -> decodesIntoTree(c));
        }
        TestDatabase.disconnect(dbc);
        System.exit(h.finish());
    }

    /** A request for the plan in row id; the caller closes the statement. */
    static QLRequest request(int id) {
        QLRequest r = new QLRequest();
        r.userid = "ADMIN";
        r.stmtText = "SELECT SNAPSHOT FROM plans WHERE id = " + id;
        r.selectList = "SNAPSHOT";
        r.version2 = "0";
        r.udfMemSz = 1000;
        r.jdbcHandle = dbc;
        r.stmtHandle = TestDatabase.open(dbc, r.stmtText);
        check(r.stmtHandle != 0, "statement opened");
        return r;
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

    static List<Node> nodes(byte[] flat) {
        List<Node> nodes = new ArrayList<>();
        int at = 0;
        while (at < flat.length) {
            ByteBuffer b = le(flat, at);
            int length = b.getInt();
            check(length > 0 && at + 4 + length <= flat.length, "record length in bounds");
            Node n = new Node();
            n.type = (char) b.get();
            n.id = b.getInt();
            n.parent = b.getInt();
            n.name = text(b);
            int count = b.getInt();
            for (int i = 0; i < count; i++) {
                n.children.add(b.getInt());
            }
            // Every record ends with four zero bytes.
            ByteBuffer tail = le(flat, at + length);
            checkEquals(0, tail.getInt(), "last four bytes of a record");
            nodes.add(n);
            at += 4 + length;
        }
        return nodes;
    }

    static void returnOverUnion() {
        QLRequest r = request(1);
        QLDriver.processQuillonGraph(r);
        TestDatabase.close(r.stmtHandle);
        checkEquals(0, r.rc, "rc");
        check(r.pFlatNodes != null && r.pGlobalInfo != null, "both arrays");
        List<Node> nodes = nodes(r.pFlatNodes);
        checkEquals(4, nodes.size(), "node count");
        String[] names = {"RETURN", "UNION ", "IXAND", "IXAND"};
        int[] parents = {0, 1, 2, 2};
        for (int i = 0; i < 4; i++) {
            Node n = nodes.get(i);
            checkEquals('O', n.type, "type of node " + (i + 1));
            checkEquals(i + 1, n.id, "id of node " + (i + 1));
            checkEquals(parents[i], n.parent, "parent of node " + (i + 1));
            checkEquals(names[i], n.name, "name of node " + (i + 1));
        }
        checkEquals(Arrays.asList(2), nodes.get(0).children, "children of RETURN");
        checkEquals(Arrays.asList(3, 4), nodes.get(1).children, "children of UNION");
        checkEquals(Arrays.asList(), nodes.get(2).children, "children of IXAND");
    }

    static void globalBlock() {
        QLRequest r = request(1);
        QLDriver.processQuillonGraph(r);
        TestDatabase.close(r.stmtHandle);
        checkEquals(0, r.rc, "rc");
        ByteBuffer b = le(r.pGlobalInfo, 0);
        checkEquals(r.pGlobalInfo.length - 4, b.getInt(), "byte count");
        checkEquals("LINUX64BIT", text(b), "machine class");
        checkEquals("1", text(b), "query degree");
        checkEquals("1200", text(b), "database heap");
        checkEquals("100.0000000000", text(b), "communication speed");
    }

    static void noRow() {
        QLRequest r = request(99);
        QLDriver.processQuillonGraph(r);
        TestDatabase.close(r.stmtHandle);
        checkEquals(100, r.rc, "rc");
        check(r.pFlatNodes == null && r.pGlobalInfo == null, "no arrays");
    }

    static void unknownConnection() {
        QLRequest r = request(1);
        r.jdbcHandle = 987654;
        QLDriver.processQuillonGraph(r);
        TestDatabase.close(r.stmtHandle);
        checkEquals(-2, r.rc, "rc");
    }

    static void cannotBuild() {
        QLRequest r = request(2);
        byte[] before = {1, 2, 3};
        r.pFlatNodes = before;
        r.pGlobalInfo = before;
        QLDriver.processQuillonGraph(r);
        TestDatabase.close(r.stmtHandle);
        checkEquals(-1, r.rc, "rc");
        check(r.pFlatNodes == before && r.pGlobalInfo == before, "arrays untouched");
    }

    static void convertedStrings() {
        QLRequest r = request(3);
        QLDriver.processQuillonGraph(r);
        TestDatabase.close(r.stmtHandle);
        checkEquals(0, r.rc, "rc");
        checkEquals(1, nodes(r.pFlatNodes).size(), "one node");
    }

    static void nullTexts() {
        QLRequest r = request(1);
        r.stmtText = null;
        r.selectList = null;
        r.version2 = null;
        r.userid = null;
        QLDriver.processQuillonGraph(r);
        TestDatabase.close(r.stmtHandle);
        // Without a select list no conversion is asked for; the plan builds.
        checkEquals(0, r.rc, "rc");
        checkEquals(4, nodes(r.pFlatNodes).size(), "node count");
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

    /**
     * The plan decodes, and its records are the tree's nodes in walk order,
     * numbered by position, each with the parent the tree gives it; every
     * child a record lists names that record as its parent, and every node
     * is among its parent's children. nodes() checks each record's length
     * and its four zero bytes at the end.
     */
    static void decodesIntoTree(PlanCase c) {
        QLRequest r = request(c.row);
        QLDriver.processQuillonGraph(r);
        TestDatabase.close(r.stmtHandle);
        checkEquals(0, r.rc, "rc");
        check(r.pFlatNodes != null && r.pGlobalInfo != null, "both arrays");
        List<Node> nodes = nodes(r.pFlatNodes);
        checkEquals(c.tree.length, nodes.size(), "node count");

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
            checkEquals(line.charAt(blanks), n.type, "type of " + what);
            checkEquals(line.substring(blanks + 2), n.name, "name of " + what);
            checkEquals(i + 1, n.id, "id of " + what);
            checkEquals(parent, n.parent, "parent of " + what);
            if (parent != 0) {
                check(nodes.get(parent - 1).children.contains(n.id),
                      what + " among its parent's children");
            }
            for (int child : n.children) {
                check(child >= 1 && child <= nodes.size(), "child " + child + " of " + what);
                checkEquals(n.id, nodes.get(child - 1).parent, "parent of child " + child);
            }
        }
    }

    /** Declares rc but none of the other fields. */
    static final class RcOnly {
        public int rc = 42;
    }

    static void missingFields() {
        RcOnly r = new RcOnly();
        QLDriver.processQuillonGraph(r);
        checkEquals(1, r.rc, "rc");
        QLDriver.processQuillonGraph(null);
    }
}
