package com.oxt.qor.tools.ql.plan;

/** The number texts of the arrays: "%.10f" and "%d" as the C library writes them. */
final class Decimals {
    private Decimals() {
    }

    /**
     * A fixed-point text ("-12.5000000000", also "nan", "-nan", "inf",
     * "-inf"), or null when the text is not one.
     */
    static Double parseFixed(String t) {
        String body = t.startsWith("-") ? t.substring(1) : t;
        switch (body) {
            case "nan":
                return Double.NaN;
            case "inf":
                return t.startsWith("-") ? Double.NEGATIVE_INFINITY : Double.POSITIVE_INFINITY;
            default:
                break;
        }
        int point = body.indexOf('.');
        if (point <= 0 || point == body.length() - 1 || !digits(body, 0, point)
            || !digits(body, point + 1, body.length())) {
            return null;
        }
        return Double.parseDouble(t);
    }

    /** A decimal integer text ("-42") in the 32-bit range, or null. */
    static Integer parseInt(String t) {
        int from = t.startsWith("-") ? 1 : 0;
        if (t.length() == from || t.length() > 11 || !digits(t, from, t.length())) {
            return null;
        }
        long v = Long.parseLong(t);
        return v < Integer.MIN_VALUE || v > Integer.MAX_VALUE ? null : (int) v;
    }

    private static boolean digits(String s, int from, int to) {
        for (int i = from; i < to; i++) {
            char c = s.charAt(i);
            if (c < '0' || c > '9') {
                return false;
            }
        }
        return true;
    }
}
