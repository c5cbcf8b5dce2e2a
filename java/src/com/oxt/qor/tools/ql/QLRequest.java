package com.oxt.qor.tools.ql;

/**
 * The request and response of one {@link QLDriver} call. The native side
 * reads and writes these fields by name and type; they must not be renamed.
 */
public class QLRequest {
    /** The user id (settings key). */
    public String userid;
    /** Query text whose tail from " FROM " selects the snapshot row again. */
    public String stmtText;
    /** Select list of that query. */
    public String selectList;
    /** Version marker; "0" allows the code-page conversion. */
    public String version2;
    /** Statement whose current row holds the snapshot in column 1. */
    public int stmtHandle;
    /** Memory of the conversion function, in units of 2048 bytes. */
    public int udfMemSz;
    /** Connection. */
    public int jdbcHandle;
    /** Global information block (plan request, rc 0). */
    public byte[] pGlobalInfo;
    /** Flat node records (plan request, rc 0). */
    public byte[] pFlatNodes;
    /** The settings text (update: in; retrieve: out when rc is 0). */
    public String qlsettings;
    /** Modified-UTF-8 byte count of qlsettings (retrieve: out when rc is 0). */
    public int qlSettingsLength;
    /** Return code: 0 success; see {@link QLDriver}. */
    public int rc;
}
