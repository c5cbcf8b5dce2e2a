package com.oxt.qor.tools.ql;

/**
 * Test-only access to an SQLite database through the call-level interface,
 * standing in for the viewer's own database layer. Loaded from the library
 * qortestdb on java.library.path.
 */
final class TestDatabase {
    static {
        System.loadLibrary("qortestdb");
    }

    private TestDatabase() {
    }

    /** A connection handle to the database at path, or 0. */
    static native int connect(String path);

    /** A statement handle whose query has run, or 0. */
    static native int open(int connection, String sql);

    static native void close(int statement);

    static native void disconnect(int connection);
}
