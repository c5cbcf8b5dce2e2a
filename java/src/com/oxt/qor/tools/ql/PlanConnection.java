package com.oxt.qor.tools.ql;

import com.oxt.qor.tools.ql.plan.Plan;
import com.oxt.qor.tools.ql.plan.PlanFormatException;
import java.io.IOException;
import java.nio.charset.StandardCharsets;
import java.nio.file.AccessDeniedException;
import java.nio.file.Files;
import java.nio.file.NoSuchFileException;
import java.nio.file.Path;
import java.util.ArrayList;
import java.util.LinkedHashSet;
import java.util.List;
import java.util.Objects;
import java.util.Set;

/**
 * A connection to an SQLite plan store through the call-level interface.
 * Queries whose first column holds explain snapshots give plans:
 *
 * <pre>{@code
 * try (PlanConnection db = PlanConnection.open(Path.of("plans.sqlite"))) {
 *     Plan plan = db.plan("SELECT SNAPSHOT FROM PLANS WHERE ID = 1");
 * }
 * }</pre>
 *
 * <p>The connection's handles are released by {@link #close()} and by
 * nothing else; closing also closes its open statements. Any use of a
 * closed connection throws {@link IllegalStateException}. A connection may
 * be used from several threads; its calls take turns.
 */
public final class PlanConnection implements AutoCloseable {
    /** Memory of the database-side conversion function, in units of 2048 bytes. */
    static final int CONVERSION_MEMORY = 1000;

    private final String name;
    private int environment;
    private int connection;
    private boolean closed;
    private final Set<PlanStatement> statements = new LinkedHashSet<>();

    private PlanConnection(String name, int environment, int connection) {
        this.name = name;
        this.environment = environment;
        this.connection = connection;
    }

    /**
     * Opens an SQLite database that holds plans. The database is never
     * created: the file must exist.
     *
     * @param database the database file
     * @return the open connection
     * @throws IOException when the file is missing, not a regular file or not readable
     * @throws PlanException when the call-level interface cannot open it (it is
     *     not a database, for example)
     */
    public static PlanConnection open(Path database) throws IOException, PlanException {
        Objects.requireNonNull(database, "database");
        Path file = database.toAbsolutePath();
        if (!Files.exists(file)) {
            throw new NoSuchFileException(database.toString());
        }
        if (!Files.isRegularFile(file)) {
            throw new IOException(database + ": not a regular file");
        }
        if (!Files.isReadable(file)) {
            throw new AccessDeniedException(database.toString());
        }
        return connect(file.toString(), "database " + database);
    }

    /** A private in-memory database. */
    static PlanConnection inMemory() throws PlanException {
        return connect(":memory:", "an in-memory database");
    }

    private static PlanConnection connect(String dsn, String what) throws PlanException {
        int[] handles = new int[2];
        String[] message = new String[1];
        int rc = PlanSource.connect(utf8(dsn), handles, message);
        if (rc != 0) {
            throw new PlanException(rc, "cannot open " + what + ": " + text(message));
        }
        return new PlanConnection(what, handles[0], handles[1]);
    }

    /**
     * Runs the query and gives the plan of the snapshot in the first column
     * of its first row.
     *
     * @param query a query whose first column holds explain snapshots
     * @return the plan
     * @throws PlanException when the query does not run or selects no row,
     *     the snapshot is null, not a large object or damaged, or a call of
     *     the call-level interface fails
     * @throws IllegalStateException when the connection is closed
     */
    public synchronized Plan plan(String query) throws PlanException {
        try (PlanStatement statement = execute(query)) {
            return plan(statement);
        }
    }

    /**
     * Runs the query up to its first row and keeps the statement open for
     * {@link #plan(PlanStatement)} or for a request of one's own
     * ({@link PlanStatement#newRequest()}).
     *
     * @param query a query whose first column holds explain snapshots
     * @return the open statement; close it when done
     * @throws PlanException when the query does not run
     * @throws IllegalStateException when the connection is closed
     */
    public synchronized PlanStatement execute(String query) throws PlanException {
        Objects.requireNonNull(query, "query");
        checkOpen();
        int[] handle = new int[1];
        String[] message = new String[1];
        int rc = PlanSource.execute(connection, utf8(query), handle, message);
        if (rc != 0) {
            throw new PlanException(rc, "cannot run the query on " + name + ": " + text(message));
        }
        PlanStatement statement = new PlanStatement(this, query, handle[0]);
        statements.add(statement);
        return statement;
    }

    /**
     * Makes the plan request on the statement's next row and decodes its answer.
     *
     * @param statement an open statement of this connection
     * @return the plan
     * @throws PlanException as {@link #plan(String)}
     * @throws IllegalArgumentException when the statement belongs to another connection
     * @throws IllegalStateException when the connection or the statement is closed
     */
    public synchronized Plan plan(PlanStatement statement) throws PlanException {
        Objects.requireNonNull(statement, "statement");
        checkOpen();
        if (statement.connection() != this) {
            throw new IllegalArgumentException("the statement belongs to another connection");
        }
        QLRequest request = statement.newRequest();
        int requestNumber = statement.countRequest();
        QLDriver.processQuillonGraph(request);
        if (request.rc != 0) {
            throw failure(statement, request.rc, requestNumber);
        }
        try {
            return Plan.decode(request.pGlobalInfo, request.pFlatNodes);
        } catch (PlanFormatException e) {
            throw new PlanException(0, "the answer of the plan request does not decode: "
                                       + e.getMessage(), e);
        }
    }

    // Why the request on the statement answered rc: for codes that several
    // causes share, the query is run again on its own to tell them apart.
    private PlanException failure(PlanStatement statement, int rc, int requestNumber) {
        if (rc == PlanException.NO_DATA) {
            return new PlanException(rc, requestNumber > 1 ? "the query selects no further row"
                                                           : "the query selects no row");
        }
        String interfaceMessage = PlanSource.lastError(statement.handle());
        int[] probe = new int[2];
        String[] message = new String[1];
        if (PlanSource.probe(connection, utf8(statement.query()), probe, message) == 0) {
            switch (probe[0]) {
                case PlanSource.PROBE_NO_ROW:
                    return new PlanException(rc, "the query selects no row");
                case PlanSource.PROBE_NULL:
                    return new PlanException(rc, "the selected snapshot is null");
                case PlanSource.PROBE_NOT_LARGE_OBJECT:
                    return new PlanException(rc, "the query's first column is not a large"
                                                 + " object (SQL type " + probe[1] + ")");
                default:
                    break;
            }
        }
        if (interfaceMessage != null) {
            return new PlanException(rc, "a call-level-interface call failed: "
                                         + interfaceMessage);
        }
        if (rc == PlanException.NO_PLAN) {
            return damaged(statement, rc, requestNumber);
        }
        return new PlanException(rc, "a call-level-interface call failed");
    }

    // A request that could not build a plan: where and why the snapshot is
    // damaged, learnt by making the request again (only now that it failed).
    private PlanException damaged(PlanStatement statement, int rc, int requestNumber) {
        long[] offset = {-1};
        String[] reason = new String[1];
        String query = statement.query();
        int again = PlanSource.diagnose(connection, utf8(query),
                                        utf8(PlanStatement.selectListOf(query)),
                                        CONVERSION_MEMORY, requestNumber - 1, offset, reason);
        if (again == rc && offset[0] >= 0) {
            return new PlanException(rc, "the snapshot is damaged", offset[0], reason[0]);
        }
        return new PlanException(rc, "the snapshot is damaged: no plan could be built");
    }

    /** Stores a snapshot as row 1 of a new table PLANS. */
    synchronized void store(byte[] snapshot) throws PlanException {
        checkOpen();
        String[] message = new String[1];
        int rc = PlanSource.store(connection, snapshot, message);
        if (rc != 0) {
            throw new PlanException(rc, "cannot store the snapshot in " + name + ": "
                                        + text(message));
        }
    }

    /**
     * The call-level-interface handle of the connection, for the
     * {@code jdbcHandle} field of a {@link QLRequest}.
     *
     * @return the handle
     * @throws IllegalStateException when the connection is closed
     */
    public synchronized int handle() {
        checkOpen();
        return connection;
    }

    /**
     * Whether {@link #close()} was called.
     *
     * @return whether the connection is closed
     */
    public synchronized boolean isClosed() {
        return closed;
    }

    /** Closes the open statements and the connection; closing again does nothing. */
    @Override
    public synchronized void close() {
        if (closed) {
            return;
        }
        for (PlanStatement s : new ArrayList<>(statements)) {
            s.close();
        }
        closed = true;
        PlanSource.disconnect(environment, connection);
        environment = 0;
        connection = 0;
    }

    synchronized void forget(PlanStatement statement) {
        statements.remove(statement);
    }

    synchronized List<PlanStatement> openStatements() {
        return new ArrayList<>(statements);
    }

    void checkOpen() {
        if (closed) {
            throw new IllegalStateException("the connection to " + name + " is closed");
        }
    }

    static byte[] utf8(String text) {
        return text.getBytes(StandardCharsets.UTF_8);
    }

    private static String text(String[] message) {
        return message[0] != null ? message[0] : "unknown error";
    }

    @Override
    public String toString() {
        return "PlanConnection[" + name + (closed ? ", closed]" : "]");
    }
}
