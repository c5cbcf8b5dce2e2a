package com.oxt.qor.tools.ql;

/**
 * The native entry points of libqorexplain.
 *
 * <p>Every method takes one request object and answers through its fields
 * (see {@link QLRequest}); the methods themselves return nothing and throw
 * nothing. The native side looks the fields up on the request object's own
 * class, so any object whose class declares them (with the same names and
 * types) serves; {@link QLRequest} is the usual one. A request whose class
 * lacks a field is not processed: {@code rc} becomes 1 when the class has
 * it, otherwise the object is left unchanged. A null request is ignored.
 *
 * <p>The methods are static: the native side never uses the receiver, and
 * the driver keeps no state between calls.
 *
 * <p>The library is loaded when this class is initialised: from the file
 * named by the system property {@value #LIBRARY_PROPERTY} when it is set;
 * otherwise {@code libqorexplain.so.1} (or {@code libqorexplain.so}) from the
 * first directory of {@code java.library.path} that holds it; otherwise from
 * the library directory of the installation this jar belongs to.
 *
 * <p>The request fields are plain: {@link PlanStatement#newRequest()} gives a
 * request with every field set for a statement of a {@link PlanConnection},
 * and {@link com.oxt.qor.tools.ql.plan.Plan#decode Plan.decode} reads the two
 * arrays of the answer.
 */
public final class QLDriver {
    /** System property with the absolute path of the library file to load. */
    public static final String LIBRARY_PROPERTY = "qorexplain.library";

    static {
        NativeLibraries.loadQorexplain(LIBRARY_PROPERTY);
    }

    private QLDriver() {
    }

    /**
     * Builds the plan of the snapshot in the current row of the statement.
     * In: userid, stmtText, selectList, version2, stmtHandle, udfMemSz,
     * jdbcHandle. Out: rc; when rc is 0 also pGlobalInfo and pFlatNodes.
     *
     * @param request the request object, usually a {@link QLRequest}
     */
    public static native void processQuillonGraph(Object request);

    /**
     * Returns the settings stored for the user. In: userid. Out: rc (0, or 1
     * when nothing is stored or the call failed); when rc is 0 also
     * qlsettings and qlSettingsLength (its modified-UTF-8 byte count).
     *
     * @param request the request object, usually a {@link QLRequest}
     */
    public static native void retrieveQLGraphSettings(Object request);

    /**
     * Stores qlsettings for the user, replacing what was stored. In: userid,
     * qlsettings. Out: rc (0 once stored; 1 on failure, and for an empty or
     * null value, which removes the stored one).
     *
     * @param request the request object, usually a {@link QLRequest}
     */
    public static native void updateQLGraphSettings(Object request);
}
