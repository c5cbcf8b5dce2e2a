/**
 * The Java client of libqorexplain.
 *
 * <p>{@link com.oxt.qor.tools.ql.QLDriver} holds the three native methods the
 * plan viewer calls, with the request object {@link com.oxt.qor.tools.ql.QLRequest}.
 * {@link com.oxt.qor.tools.ql.PlanSource} and
 * {@link com.oxt.qor.tools.ql.PlanConnection} make plan requests from snapshot
 * bytes, snapshot files or an SQLite plan store and give typed plans
 * ({@link com.oxt.qor.tools.ql.plan.Plan}); a request that yields no plan ends
 * in a {@link com.oxt.qor.tools.ql.PlanException} that says why.
 */
package com.oxt.qor.tools.ql;
