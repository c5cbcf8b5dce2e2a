package com.oxt.qor.tools.ql.plan;

/** The direction of an ordering column. */
public enum SortDirection {
    /** Ascending ("Asc"). */
    ASCENDING("Asc"),
    /** Descending ("Desc"). */
    DESCENDING("Desc"),
    /** Neither ("None"). */
    NONE("None");

    private final String text;

    SortDirection(String text) {
        this.text = text;
    }

    /**
     * The text the record holds for this direction.
     *
     * @return "Asc", "Desc" or "None"
     */
    public String text() {
        return text;
    }

    static SortDirection fromText(String text) {
        for (SortDirection d : values()) {
            if (d.text.equals(text)) {
                return d;
            }
        }
        return null;
    }
}
