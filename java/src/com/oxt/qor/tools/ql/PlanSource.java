package com.oxt.qor.tools.ql;

import com.oxt.qor.tools.ql.plan.Plan;
import java.io.IOException;
import java.nio.file.Files;
import java.nio.file.Path;
import java.util.Objects;

/**
 * Plans from snapshot bytes or snapshot files. Each call stores the
 * snapshot in a private in-memory database, opens a statement on it and
 * makes the plan request the viewer makes ({@link QLDriver#processQuillonGraph}).
 * For plans kept in a database, see {@link PlanConnection}.
 *
 * <pre>{@code
 * Plan plan = PlanSource.fromFile(Path.of("samples/three-table-join.snap"));
 * }</pre>
 *
 * <p>The methods may be called from several threads at once.
 *
 * <p>The natives of this class live in the companion library
 * {@code libqorplansource.so.1}, loaded like libqorexplain (see
 * {@link QLDriver}) from the file the system property
 * {@value #LIBRARY_PROPERTY} names, else first from the directory
 * libqorexplain was loaded from.
 */
public final class PlanSource {
    /** System property with the absolute path of the companion library file. */
    public static final String LIBRARY_PROPERTY = "qorexplain.plansource.library";

    /** Snapshot files above this size are refused. */
    public static final long MAX_SNAPSHOT_FILE_BYTES = 256L * 1024 * 1024;

    /** The query that selects a stored snapshot in the private database. */
    static final String STORED_QUERY = "SELECT SNAPSHOT FROM PLANS WHERE ID = 1";

    /** Outcomes of {@link #probe}, in result[0]. */
    static final int PROBE_LARGE_OBJECT = 0;
    static final int PROBE_NO_ROW = 1;
    static final int PROBE_NULL = 2;
    static final int PROBE_NOT_LARGE_OBJECT = 3;

    static {
        try {
            Class.forName(QLDriver.class.getName());  // libqorexplain first
        } catch (ClassNotFoundException e) {
            throw new ExceptionInInitializerError(e);
        }
        NativeLibraries.loadBesideQorexplain("qorplansource", LIBRARY_PROPERTY);
    }

    private PlanSource() {
    }

    /**
     * The plan of a snapshot.
     *
     * @param snapshot the snapshot's bytes, as the optimizer wrote them
     * @return the plan
     * @throws PlanException when no plan can be built from the snapshot (it
     *     is damaged, or empty) or the private database fails
     */
    public static Plan fromSnapshot(byte[] snapshot) throws PlanException {
        Objects.requireNonNull(snapshot, "snapshot");
        try (PlanConnection connection = PlanConnection.inMemory()) {
            connection.store(snapshot);
            return connection.plan(STORED_QUERY);
        }
    }

    /**
     * The plan of a snapshot file: its bytes, read whole.
     *
     * @param file the snapshot file
     * @return the plan
     * @throws IOException when the file cannot be read, is not a regular file
     *     or is larger than {@value #MAX_SNAPSHOT_FILE_BYTES} bytes
     * @throws PlanException when no plan can be built from the snapshot
     */
    public static Plan fromFile(Path file) throws IOException, PlanException {
        return fromSnapshot(readSnapshot(file));
    }

    static byte[] readSnapshot(Path file) throws IOException {
        Objects.requireNonNull(file, "file");
        if (Files.exists(file) && !Files.isRegularFile(file)) {
            throw new IOException(file + ": not a regular file");
        }
        long size = Files.size(file);
        if (size > MAX_SNAPSHOT_FILE_BYTES) {
            throw new IOException(file + ": too large for a snapshot (" + size
                                  + " bytes; at most " + MAX_SNAPSHOT_FILE_BYTES + ")");
        }
        return Files.readAllBytes(file);
    }

    // ---- Natives of libqorplansource ------------------------------------------
    //
    // Every native answers the call-level-interface return code of the call
    // that failed (0 on success) and, on failure, puts the interface's
    // message into message[0].

    /** Connects to an SQLite database (its path in UTF-8); handles: environment, connection. */
    static native int connect(byte[] path, int[] handles, String[] message);

    /** Disconnects and frees the connection and its environment. */
    static native void disconnect(int environment, int connection);

    /** Runs a query (UTF-8) up to its first row on a new statement, into statement[0]. */
    static native int execute(int connection, byte[] query, int[] statement, String[] message);

    /** Drops a statement. */
    static native void dropStatement(int statement);

    /** Creates table PLANS and stores the snapshot as row 1 through a bound parameter. */
    static native int store(int connection, byte[] snapshot, String[] message);

    /**
     * Runs the query on a statement of its own and tells what its first
     * column holds: result[0] one of the PROBE_ values, result[1] the SQL type.
     */
    static native int probe(int connection, byte[] query, int[] result, String[] message);

    /** The call-level interface's message for a handle, or null when there is none. */
    static native String lastError(int handle);

    /**
     * Makes a failed plan request again on a statement of its own, passing
     * over rowsBefore rows first, and tells where and why the snapshot is
     * damaged: offset[0] the byte offset (-1 when the request met no
     * damage), reason[0] the reason. Answers the request's return code.
     */
    static native int diagnose(int connection, byte[] query, byte[] selectList,
                               int conversionMemory, int rowsBefore, long[] offset,
                               String[] reason);
}
