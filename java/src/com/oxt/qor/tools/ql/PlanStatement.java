package com.oxt.qor.tools.ql;

import com.oxt.qor.tools.ql.plan.Plan;
import java.util.Locale;

/**
 * An open statement of a {@link PlanConnection}, on a query whose first
 * column holds explain snapshots. Each plan request on it reads its next row.
 *
 * <p>Its handle is released by {@link #close()}, or when its connection
 * closes, and by nothing else. Any use of a closed statement throws
 * {@link IllegalStateException}.
 */
public final class PlanStatement implements AutoCloseable {
    private final PlanConnection connection;
    private final String query;
    private int handle;
    private int requests;

    PlanStatement(PlanConnection connection, String query, int handle) {
        this.connection = connection;
        this.query = query;
        this.handle = handle;
    }

    /**
     * The connection the statement belongs to.
     *
     * @return the connection
     */
    public PlanConnection connection() {
        return connection;
    }

    /**
     * The query the statement runs.
     *
     * @return the query text
     */
    public String query() {
        return query;
    }

    /**
     * The call-level-interface handle of the statement, for the
     * {@code stmtHandle} field of a {@link QLRequest}.
     *
     * @return the handle
     * @throws IllegalStateException when the statement is closed
     */
    public int handle() {
        synchronized (connection) {
            checkOpen();
            return handle;
        }
    }

    /**
     * A plan request for {@link QLDriver#processQuillonGraph} on this
     * statement, with every field set as the viewer sets it: the user, the
     * query as statement text with its select list, version marker "0", the
     * memory of the conversion function, and both handles.
     *
     * @return a new request
     * @throws IllegalStateException when the statement or its connection is closed
     */
    public QLRequest newRequest() {
        synchronized (connection) {
            checkOpen();
            QLRequest r = new QLRequest();
            r.userid = System.getProperty("user.name", "");
            r.stmtText = query;
            r.selectList = selectListOf(query);
            r.version2 = "0";
            r.stmtHandle = handle;
            r.udfMemSz = PlanConnection.CONVERSION_MEMORY;
            r.jdbcHandle = connection.handle();
            return r;
        }
    }

    /**
     * Makes the plan request on the statement's next row.
     *
     * @return the plan
     * @throws PlanException as {@link PlanConnection#plan(String)}
     * @throws IllegalStateException when the statement or its connection is closed
     */
    public Plan plan() throws PlanException {
        return connection.plan(this);
    }

    /**
     * Whether the statement was closed, by {@link #close()} or with its connection.
     *
     * @return whether it is closed
     */
    public boolean isClosed() {
        synchronized (connection) {
            return handle == 0;
        }
    }

    /** Drops the statement; closing again does nothing. */
    @Override
    public void close() {
        synchronized (connection) {
            if (handle != 0) {
                PlanSource.dropStatement(handle);
                handle = 0;
                connection.forget(this);
            }
        }
    }

    int countRequest() {
        return ++requests;
    }

    void checkOpen() {
        connection.checkOpen();
        if (handle == 0) {
            throw new IllegalStateException("the statement is closed");
        }
    }

    /**
     * The select list of a query as the viewer passes it: the text between
     * SELECT and FROM, upper-cased and trimmed ("SNAPSHOT" lets the library
     * convert the snapshot's strings to the client's code page).
     */
    static String selectListOf(String query) {
        String t = query.toUpperCase(Locale.ROOT);
        int select = t.indexOf("SELECT");
        if (select < 0) {
            return "";
        }
        int begin = select + 6;
        int end = t.indexOf(" FROM ", begin);
        return t.substring(begin, end < 0 ? t.length() : end).trim();
    }

    @Override
    public String toString() {
        return "PlanStatement[" + query + (isClosed() ? ", closed]" : "]");
    }
}
