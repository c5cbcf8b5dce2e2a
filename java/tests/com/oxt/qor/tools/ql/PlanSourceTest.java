package com.oxt.qor.tools.ql;

import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertFalse;
import static org.junit.jupiter.api.Assertions.assertNotEquals;
import static org.junit.jupiter.api.Assertions.assertThrows;
import static org.junit.jupiter.api.Assertions.assertTrue;

import com.oxt.qor.tools.ql.plan.OperatorNode;
import com.oxt.qor.tools.ql.plan.Plan;
import java.io.IOException;
import java.nio.charset.StandardCharsets;
import java.nio.file.Files;
import java.nio.file.NoSuchFileException;
import java.nio.file.Path;
import java.util.ArrayList;
import java.util.List;
import java.util.Map;
import java.util.TreeMap;
import java.util.concurrent.Callable;
import java.util.concurrent.ExecutorService;
import java.util.concurrent.Executors;
import java.util.concurrent.Future;
import java.util.stream.Stream;
import org.junit.jupiter.api.DisplayName;
import org.junit.jupiter.api.Test;
import org.junit.jupiter.api.function.Executable;
import org.junit.jupiter.api.io.TempDir;
import org.junit.jupiter.params.ParameterizedTest;
import org.junit.jupiter.params.provider.Arguments;
import org.junit.jupiter.params.provider.MethodSource;

/**
 * Plans from bytes, files and an SQLite plan store; the errors that say why
 * there is none; the handles' life.
 */
final class PlanSourceTest {
    private static final String ROW_QUERY = "SELECT SNAPSHOT FROM plans WHERE id = ";

    @TempDir
    Path dir;

    // ---- Plans ----------------------------------------------------------------------

    @Test
    @DisplayName("bytes, a file and a plan store give the same plan")
    void sameFromEverySource() throws Exception {
        for (int row : new int[] {101, 126, 200}) {
            Path file = TestPlans.generated(row);
            List<String> fromFile = PlanDump.of(PlanSource.fromFile(file));
            List<String> fromBytes = PlanDump.of(PlanSource.fromSnapshot(Files.readAllBytes(file)));
            List<String> fromStore;
            try (PlanConnection db = PlanConnection.open(TestPlans.database())) {
                fromStore = PlanDump.of(db.plan(ROW_QUERY + row));
            }
            assertEquals(fromFile, fromBytes, "row " + row + ": bytes and file");
            assertEquals(fromFile, fromStore, "row " + row + ": file and plan store");
        }
    }

    @Test
    @DisplayName("a sample file gives its plan")
    void sampleFile() throws Exception {
        Plan plan = PlanSource.fromFile(TestPlans.sample("three-table-join"));
        assertEquals(14, plan.nodes().size(), "nodes");
        OperatorNode root = (OperatorNode) plan.root().orElseThrow();
        assertEquals("RETURN", root.operatorType());
        assertEquals(412.5, root.cost().total(), "total cost of the plan");
        assertEquals(1200.0, root.property().cardinality(), "rows of the plan");
    }

    @Test
    @DisplayName("a request is made with the fields the viewer sets")
    void requestFields() throws Exception {
        try (PlanConnection db = PlanConnection.open(TestPlans.database());
             PlanStatement s = db.execute("select  snapshot  from plans where id = 101")) {
            QLRequest r = s.newRequest();
            assertEquals("select  snapshot  from plans where id = 101", r.stmtText);
            assertEquals("SNAPSHOT", r.selectList);
            assertEquals("0", r.version2);
            assertEquals(1000, r.udfMemSz, "memory of the conversion function, in 2048 bytes");
            assertEquals(db.handle(), r.jdbcHandle);
            assertEquals(s.handle(), r.stmtHandle);
            assertEquals(System.getProperty("user.name"), r.userid);
            QLDriver.processQuillonGraph(r);
            assertEquals(0, r.rc);
            assertEquals(3, Plan.decode(r.pGlobalInfo, r.pFlatNodes).nodes().size());
        }
    }

    @Test
    @DisplayName("each request on a statement reads its next row")
    void statementRows() throws Exception {
        try (PlanConnection db = PlanConnection.open(TestPlans.database());
             PlanStatement s = db.execute("SELECT snapshot FROM plans WHERE id IN (101, 104)"
                                          + " ORDER BY id")) {
            assertEquals("TBSCAN", operatorBelowRoot(s.plan()));
            assertEquals("FILTER", operatorBelowRoot(s.plan()));
            PlanException e = assertThrows(PlanException.class, s::plan);
            assertEquals(100, e.returnCode());
            assertEquals("the query selects no further row (rc 100)", e.getMessage());
        }
    }

    private static String operatorBelowRoot(Plan plan) {
        return ((OperatorNode) plan.root().orElseThrow().children().get(0)).operatorType();
    }

    // ---- Errors that say why ------------------------------------------------------------

    static Stream<Arguments> failures() {
        return Stream.of(
            Arguments.of("no row", ROW_QUERY + "99", 100, "the query selects no row (rc 100)", -1L),
            Arguments.of("a null snapshot", "SELECT NULL FROM plans WHERE id = 1", -1,
                         "the selected snapshot is null (rc -1)", -1L),
            Arguments.of("not a large object", "SELECT id FROM plans WHERE id = 1", -1,
                         "the query's first column is not a large object (SQL type 4) (rc -1)",
                         -1L),
            Arguments.of("an operator of unknown type", ROW_QUERY + TestPlans.UNKNOWN_OPERATOR_ROW,
                         -1, "the snapshot is damaged at byte 139: operator record of unknown"
                             + " type 0x0D (reading operator record 0x0D) (rc -1)", 139L),
            Arguments.of("a query that does not run", "SELECT SNAPSHOT FROM nowhere", -1,
                         "cannot run the query on database " + TestPlans.database()
                         + ": no such table: nowhere (rc -1)", -1L));
    }

    @ParameterizedTest(name = "{0}")
    @MethodSource("failures")
    void failureSaysWhy(String what, String query, int rc, String message, long offset)
            throws Exception {
        try (PlanConnection db = PlanConnection.open(TestPlans.database())) {
            PlanException e = assertThrows(PlanException.class, () -> db.plan(query));
            assertEquals(rc, e.returnCode());
            assertEquals(message, e.getMessage());
            assertEquals(offset, e.snapshotOffset().orElse(-1L), "offset");
            assertEquals(offset >= 0, e.reason().isPresent(), "reason");
            // The connection is still usable.
            assertEquals(3, db.plan(ROW_QUERY + 101).nodes().size());
        }
    }

    @Test
    @DisplayName("damaged or empty bytes give -1 with the reason")
    void damagedBytes() throws Exception {
        byte[] whole = Files.readAllBytes(TestPlans.sample("three-table-join"));
        byte[][] damaged = {new byte[0], "not a snapshot".getBytes(StandardCharsets.US_ASCII),
                            java.util.Arrays.copyOf(whole, 90)};
        for (byte[] bytes : damaged) {
            PlanException e = assertThrows(PlanException.class,
                                           () -> PlanSource.fromSnapshot(bytes));
            assertEquals(-1, e.returnCode(), bytes.length + " bytes");
            assertTrue(e.getMessage().startsWith("the snapshot is damaged at byte "),
                       e.getMessage());
            long offset = e.snapshotOffset().orElseThrow();
            assertTrue(offset >= 0 && offset <= bytes.length, e.getMessage());
            assertTrue(e.reason().isPresent(), e.getMessage());
        }
    }

    @Test
    @DisplayName("files and databases that cannot be read")
    void unreadableFiles() throws Exception {
        Path missing = dir.resolve("missing.sqlite");
        assertThrows(NoSuchFileException.class, () -> PlanConnection.open(missing));
        assertFalse(Files.exists(missing), "no database is created");
        assertThrows(NoSuchFileException.class, () -> PlanSource.fromFile(missing));
        IOException e = assertThrows(IOException.class, () -> PlanSource.fromFile(dir));
        assertTrue(e.getMessage().endsWith("not a regular file"), e.getMessage());
        assertThrows(IOException.class, () -> PlanConnection.open(dir));

        Path notDatabase = Files.write(dir.resolve("not.sqlite"), new byte[512]);
        Files.write(notDatabase, "x".repeat(512).getBytes(StandardCharsets.US_ASCII));
        try (PlanConnection db = PlanConnection.open(notDatabase)) {
            PlanException p = assertThrows(PlanException.class, () -> db.plan(ROW_QUERY + 1));
            assertEquals(-1, p.returnCode());
            assertTrue(p.getMessage().contains("file is not a database"), p.getMessage());
        }
    }

    // ---- Handles ------------------------------------------------------------------------

    @Test
    @DisplayName("a closed connection or statement is an exception")
    void useAfterClose() throws Exception {
        PlanConnection db = PlanConnection.open(TestPlans.database());
        PlanStatement kept = db.execute(ROW_QUERY + 101);
        PlanStatement closed = db.execute(ROW_QUERY + 101);
        closed.close();
        closed.close();
        assertTrue(closed.isClosed());
        for (Executable use : new Executable[] {closed::handle, closed::newRequest, closed::plan}) {
            IllegalStateException e = assertThrows(IllegalStateException.class, use);
            assertEquals("the statement is closed", e.getMessage());
        }
        assertFalse(kept.isClosed());

        db.close();
        db.close();
        assertTrue(db.isClosed());
        assertTrue(kept.isClosed(), "closing the connection closes its statements");
        List<Executable> uses = List.of(() -> db.plan(ROW_QUERY + 101),
                                        () -> db.execute(ROW_QUERY + 101), db::handle,
                                        kept::handle, kept::plan, kept::newRequest);
        for (Executable use : uses) {
            IllegalStateException e = assertThrows(IllegalStateException.class, use);
            assertTrue(e.getMessage().contains("is closed"), e.getMessage());
        }
    }

    @Test
    @DisplayName("a statement of another connection is an exception")
    void foreignStatement() throws Exception {
        try (PlanConnection one = PlanConnection.open(TestPlans.database());
             PlanConnection other = PlanConnection.open(TestPlans.database());
             PlanStatement s = other.execute(ROW_QUERY + 101)) {
            assertNotEquals(one.handle(), other.handle());
            IllegalArgumentException e = assertThrows(IllegalArgumentException.class,
                                                      () -> one.plan(s));
            assertEquals("the statement belongs to another connection", e.getMessage());
            assertEquals(3, s.plan().nodes().size(), "the statement is still usable");
        }
    }

    @Test
    @DisplayName("a request with the handle of a closed connection answers -2")
    void closedHandleInARequest() throws Exception {
        QLRequest r;
        try (PlanConnection db = PlanConnection.open(TestPlans.database());
             PlanStatement s = db.execute(ROW_QUERY + 101)) {
            r = s.newRequest();
        }
        QLDriver.processQuillonGraph(r);
        assertEquals(-2, r.rc);
    }

    @Test
    @DisplayName("threads with a connection each get the plans of one thread alone")
    void concurrentConnections() throws Exception {
        int[] rows = {101, 102, 103, 105, 110, 120, 124, 126, 200};
        Map<Integer, List<String>> expected = new TreeMap<>();
        try (PlanConnection db = PlanConnection.open(TestPlans.database())) {
            for (int row : rows) {
                expected.put(row, PlanDump.of(db.plan(ROW_QUERY + row)));
            }
        }
        ExecutorService pool = Executors.newFixedThreadPool(4);
        try {
            List<Future<Void>> done = new ArrayList<>();
            for (int t = 0; t < 4; t++) {
                int first = t;
                done.add(pool.submit((Callable<Void>) () -> {
                    for (int round = 0; round < 5; round++) {
                        try (PlanConnection db = PlanConnection.open(TestPlans.database())) {
                            for (int k = 0; k < rows.length; k++) {
                                int row = rows[(k + first) % rows.length];
                                assertEquals(expected.get(row), PlanDump.of(db.plan(ROW_QUERY + row)),
                                             "row " + row);
                            }
                        }
                        int row = rows[(round + first) % rows.length];
                        assertEquals(expected.get(row), PlanDump.of(
                            PlanSource.fromFile(TestPlans.generated(row))), "file of row " + row);
                    }
                    return null;
                }));
            }
            for (Future<Void> f : done) {
                f.get();
            }
        } finally {
            pool.shutdownNow();
        }
    }

    @Test
    @DisplayName("a connection used by several threads answers each")
    void sharedConnection() throws Exception {
        try (PlanConnection db = PlanConnection.open(TestPlans.database())) {
            List<String> expected = PlanDump.of(db.plan(ROW_QUERY + 200));
            ExecutorService pool = Executors.newFixedThreadPool(3);
            try {
                List<Future<List<String>>> answers = new ArrayList<>();
                for (int t = 0; t < 6; t++) {
                    answers.add(pool.submit(() -> PlanDump.of(db.plan(ROW_QUERY + 200))));
                }
                for (Future<List<String>> f : answers) {
                    assertEquals(expected, f.get());
                }
            } finally {
                pool.shutdownNow();
            }
        }
    }
}
