package com.oxt.qor.tools.ql.plan;

/**
 * The statement-level values of a plan, from the head of the global
 * information block.
 *
 * @param machineClass the class of the machine the plan was made for
 * @param queryDegree the degree of parallelism of the query
 * @param databaseHeap the database heap size
 * @param communicationSpeed the communication speed
 * @param environmentSwitch whether the platform setting the block reports
 *     was switched on
 * @param headerFlag the trailing flag byte of the snapshot header, with its
 *     sign (0 when the header has none)
 */
public record Header(String machineClass, int queryDegree, int databaseHeap,
                     double communicationSpeed, boolean environmentSwitch, int headerFlag) {
}
