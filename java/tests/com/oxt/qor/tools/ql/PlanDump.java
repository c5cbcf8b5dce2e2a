package com.oxt.qor.tools.ql;

import com.oxt.qor.tools.ql.plan.Argument;
import com.oxt.qor.tools.ql.plan.Bufferpool;
import com.oxt.qor.tools.ql.plan.Column;
import com.oxt.qor.tools.ql.plan.ColumnStatistics;
import com.oxt.qor.tools.ql.plan.Cost;
import com.oxt.qor.tools.ql.plan.Dependency;
import com.oxt.qor.tools.ql.plan.DistributionValue;
import com.oxt.qor.tools.ql.plan.Function;
import com.oxt.qor.tools.ql.plan.Header;
import com.oxt.qor.tools.ql.plan.Index;
import com.oxt.qor.tools.ql.plan.IndexNode;
import com.oxt.qor.tools.ql.plan.IndexPair;
import com.oxt.qor.tools.ql.plan.KeyColumn;
import com.oxt.qor.tools.ql.plan.KeyProperty;
import com.oxt.qor.tools.ql.plan.Node;
import com.oxt.qor.tools.ql.plan.OperatorNode;
import com.oxt.qor.tools.ql.plan.OrderColumn;
import com.oxt.qor.tools.ql.plan.Plan;
import com.oxt.qor.tools.ql.plan.Predicate;
import com.oxt.qor.tools.ql.plan.Property;
import com.oxt.qor.tools.ql.plan.StartStopPredicate;
import com.oxt.qor.tools.ql.plan.TableFunctionNode;
import com.oxt.qor.tools.ql.plan.TableNode;
import com.oxt.qor.tools.ql.plan.TableStatistics;
import com.oxt.qor.tools.ql.plan.Tablespace;
import java.util.ArrayList;
import java.util.List;
import java.util.stream.Collectors;

/**
 * A plan as one "path=value" line per field, in the format of the C++
 * dumper qor_plan_dump (java/native/PlanDump.cpp): numbers as the bits of
 * their double ("nan" for any NaN), texts with backslash, line feed and
 * carriage return escaped, a node listed twice with the offset of its
 * first record.
 */
final class PlanDump {
    private final List<String> lines = new ArrayList<>();

    private PlanDump() {
    }

    static List<String> of(Plan plan) {
        PlanDump d = new PlanDump();
        d.plan(plan);
        return d.lines;
    }

    private void text(String path, String value) {
        lines.add(path + "=" + value.replace("\\", "\\\\").replace("\n", "\\n")
                                    .replace("\r", "\\r"));
    }

    private void integer(String path, long value) {
        lines.add(path + "=" + value);
    }

    private void number(String path, double value) {
        lines.add(path + "=" + (Double.isNaN(value) ? "nan"
            : String.format("0x%016x", Double.doubleToRawLongBits(value))));
    }

    private static String at(String path, int k) {
        return path + "[" + k + "]";
    }

    private void names(String path, List<String> list) {
        integer(path + ".count", list.size());
        for (int k = 0; k < list.size(); k++) {
            text(at(path, k), list.get(k));
        }
    }

    private void predicates(String path, List<Predicate> list) {
        integer(path + ".count", list.size());
        for (int k = 0; k < list.size(); k++) {
            integer(at(path, k) + ".number", list.get(k).number());
            number(at(path, k) + ".selectivity", list.get(k).selectivity());
            text(at(path, k) + ".text", list.get(k).text());
        }
    }

    private void startStops(String path, List<StartStopPredicate> list) {
        integer(path + ".count", list.size());
        for (int k = 0; k < list.size(); k++) {
            StartStopPredicate p = list.get(k);
            String e = at(path, k);
            integer(e + ".number", p.number());
            text(e + ".text1", p.text1());
            integer(e + ".value2", p.value2());
            number(e + ".selectivity", p.selectivity());
            text(e + ".text2", p.text2());
            text(e + ".text3", p.text3());
            text(e + ".text4", p.text4());
        }
    }

    private void orderColumns(String path, List<OrderColumn> list) {
        integer(path + ".count", list.size());
        for (int k = 0; k < list.size(); k++) {
            integer(at(path, k) + ".number", list.get(k).number());
            text(at(path, k) + ".name", list.get(k).name());
            text(at(path, k) + ".direction", list.get(k).direction().text());
        }
    }

    private void dependencies(String path, List<Dependency> list) {
        integer(path + ".count", list.size());
        for (int k = 0; k < list.size(); k++) {
            text(at(path, k) + ".text1", list.get(k).text1());
            text(at(path, k) + ".text2", list.get(k).text2());
        }
    }

    private void keyColumns(String path, List<KeyColumn> list) {
        integer(path + ".count", list.size());
        for (int k = 0; k < list.size(); k++) {
            integer(at(path, k) + ".number", list.get(k).number());
            text(at(path, k) + ".name", list.get(k).name());
        }
    }

    private void operator(String r, OperatorNode op) {
        Cost c = op.cost();
        double[] costs = {c.total(), c.cpu(), c.io(), c.value4(), c.extra1(), c.extra2(),
                          c.value5(), c.value6(), c.value7(), c.djCost1(), c.djCost2()};
        String[] costNames = {"total", "cpu", "io", "value4", "extra1", "extra2", "value5",
                              "value6", "value7", "djCost1", "djCost2"};
        for (int k = 0; k < costs.length; k++) {
            number(r + ".cost." + costNames[k], costs[k]);
        }
        Property p = op.property();
        String q = r + ".property";
        number(q + ".cardinality", p.cardinality());
        number(q + ".float2", p.float2());
        number(q + ".float1", p.float1());
        integer(q + ".int1", p.int1());
        integer(q + ".int2", p.int2());
        integer(q + ".int3", p.int3());
        integer(q + ".int4", p.int4());
        integer(q + ".short1", p.short1());
        names(q + ".tableNames", p.tableNames());
        names(q + ".columnNames", p.columnNames());
        orderColumns(q + ".orderColumns", p.orderColumns());
        predicates(q + ".predicates", p.predicates());
        names(q + ".columnNames2", p.columnNames2());
        dependencies(q + ".dependencies", p.dependencies());
        integer(q + ".keyProperties.count", p.keyProperties().size());
        for (int k = 0; k < p.keyProperties().size(); k++) {
            KeyProperty kp = p.keyProperties().get(k);
            String e = at(q + ".keyProperties", k);
            integer(e + ".keyColumnNumber", kp.keyColumnNumber());
            integer(e + ".columnNumber", kp.columnNumber());
            text(e + ".columnName", kp.columnName());
        }
        integer(q + ".bufferPoolsUsed.count", p.bufferPoolsUsed().size());
        for (int k = 0; k < p.bufferPoolsUsed().size(); k++) {
            integer(at(q + ".bufferPoolsUsed", k) + ".value1", p.bufferPoolsUsed().get(k).value1());
            integer(at(q + ".bufferPoolsUsed", k) + ".value2", p.bufferPoolsUsed().get(k).value2());
        }
        integer(r + ".hasInputArguments", op.hasInputArguments() ? 1 : 0);
        for (Argument a : op.arguments()) {
            String e = r + ".arg." + a.name();
            text(e + ".kind", a.kind().description());
            switch (a.kind()) {
                case TEXT:
                case OPTIONAL_TEXT:
                    text(e, a.text());
                    break;
                case NUMBER:
                    number(e, a.number());
                    break;
                case NAMES:
                    names(e, a.names());
                    break;
                case PREDICATES:
                    predicates(e, a.predicates());
                    break;
                case START_STOP_PREDICATES:
                    startStops(e, a.startStopPredicates());
                    break;
                case ORDER_COLUMNS:
                    orderColumns(e, a.orderColumns());
                    break;
                case DEPENDENCIES:
                    dependencies(e, a.dependencies());
                    break;
                case KEY_COLUMNS:
                    keyColumns(e, a.keyColumns());
                    break;
                default:
                    integer(e, a.integer());
                    break;
            }
        }
    }

    private void table(String r, TableNode t) {
        TableStatistics s = t.statistics();
        String q = r + ".table.statistics";
        text(q + ".tableName", s.tableName());
        text(q + ".tableCreator", s.tableCreator());
        text(q + ".createTime", s.createTime());
        text(q + ".statsTime", s.statsTime());
        text(q + ".tablespace", s.tablespace());
        text(q + ".indexTablespace", s.indexTablespace());
        text(q + ".longTablespace", s.longTablespace());
        integer(q + ".npages", s.npages());
        integer(q + ".fpages", s.fpages());
        integer(q + ".card", s.card());
        integer(q + ".colcount", s.colcount());
        integer(q + ".overflow", s.overflow());
        integer(q + ".defaultStatsFlag", s.defaultStatsFlag());
        integer(q + ".tableByte2", s.tableByte2());
        integer(q + ".activeBlocks", s.activeBlocks());
        integer(q + ".tableValue1", s.tableValue1());
        integer(q + ".tableValue2", s.tableValue2());
        number(q + ".tableDouble1", s.tableDouble1());
        number(q + ".tableDouble2", s.tableDouble2());
        integer(q + ".tableShort1", s.tableShort1());
        text(q + ".tableText1", s.tableText1());
        integer(r + ".table.columns.count", t.columns().size());
        for (int k = 0; k < t.columns().size(); k++) {
            Column column = t.columns().get(k);
            ColumnStatistics c = column.statistics();
            String e = at(r + ".table.columns", k);
            text(e + ".name", c.name());
            integer(e + ".colcard", c.colcard());
            integer(e + ".colno", c.colno());
            text(e + ".typeSchema", c.typeSchema());
            text(e + ".typeName", c.typeName());
            integer(e + ".length", c.length());
            integer(e + ".scale", c.scale());
            integer(e + ".avgcollen", c.avgcollen());
            integer(e + ".nmostfreq", c.nmostfreq());
            integer(e + ".nquantiles", c.nquantiles());
            text(e + ".high2key", c.high2key());
            text(e + ".low2key", c.low2key());
            integer(e + ".partitionKeySeq", c.partitionKeySeq());
            integer(e + ".subCount", c.subCount());
            integer(e + ".subDelimitedLength", c.subDelimitedLength());
            integer(e + ".distribution.count", column.distribution().size());
            for (int j = 0; j < column.distribution().size(); j++) {
                DistributionValue d = column.distribution().get(j);
                integer(at(e + ".distribution", j) + ".kind", d.kind());
                integer(at(e + ".distribution", j) + ".count", d.count());
                text(at(e + ".distribution", j) + ".value", d.value());
            }
        }
        integer(r + ".table.indexes.count", t.indexes().size());
        for (int k = 0; k < t.indexes().size(); k++) {
            Index x = t.indexes().get(k);
            String e = at(r + ".table.indexes", k);
            text(e + ".indexName", x.indexName());
            text(e + ".indexCreator", x.indexCreator());
            text(e + ".createTime", x.createTime());
            text(e + ".statsTime", x.statsTime());
            integer(e + ".a9", x.a9());
            number(e + ".a29", x.a29());
            integer(e + ".a5", x.a5());
            integer(e + ".a6", x.a6());
            integer(e + ".a7", x.a7());
            integer(e + ".a14", x.a14());
            integer(e + ".a15", x.a15());
            integer(e + ".a16", x.a16());
            integer(e + ".a8", x.a8());
            integer(e + ".uniqueRule", x.uniqueRule());
            integer(e + ".a4", x.a4());
            text(e + ".convertedUnique", x.convertedUnique() ? "Y" : "N");
            integer(e + ".a13", x.a13());
            integer(e + ".a33IsOne", x.a33IsOne() ? 1 : 0);
            pairs(e + ".firstPairs", x.firstPairs());
            pairs(e + ".secondPairs", x.secondPairs());
            for (int j = 0; j < x.a17to22().size(); j++) {
                number(at(e + ".a17to22", j), x.a17to22().get(j));
            }
            integer(e + ".a23", x.a23());
            integer(e + ".a24", x.a24());
            integer(e + ".a25", x.a25());
            integer(e + ".a26", x.a26());
            number(e + ".a27", x.a27());
            number(e + ".a28", x.a28());
        }
    }

    private void pairs(String path, List<IndexPair> list) {
        integer(path + ".count", list.size());
        for (int j = 0; j < list.size(); j++) {
            integer(at(path, j) + ".first", list.get(j).first());
            integer(at(path, j) + ".second", list.get(j).second());
        }
    }

    private void plan(Plan plan) {
        Header h = plan.header();
        text("header.machineClass", h.machineClass());
        integer("header.queryDegree", h.queryDegree());
        integer("header.databaseHeap", h.databaseHeap());
        number("header.communicationSpeed", h.communicationSpeed());
        integer("header.environmentSwitch", h.environmentSwitch() ? 1 : 0);
        integer("header.headerFlag", h.headerFlag());
        for (int k = 0; k < plan.tablespaces().size(); k++) {
            Tablespace t = plan.tablespaces().get(k);
            String e = at("tablespace", k);
            text(e + ".name", t.name());
            integer(e + ".flag", t.flag());
            integer(e + ".integer1", t.integer1());
            integer(e + ".integer2", t.integer2());
            number(e + ".value1", t.value1());
            number(e + ".value2", t.value2());
        }
        for (int k = 0; k < plan.functions().size(); k++) {
            Function f = plan.functions().get(k);
            String e = at("function", k);
            text(e + ".first", f.first());
            text(e + ".second", f.second());
            integer(e + ".number", f.number());
            for (int j = 0; j < f.values().size(); j++) {
                number(at(e + ".values", j), f.values().get(j));
            }
            // Written as "%d" of the unsigned value: its 32 bits, signed.
            integer(e + ".unsignedValue", (int) f.unsignedValue());
            integer(e + ".flag", f.flag());
        }
        for (int k = 0; k < plan.bufferpools().size(); k++) {
            Bufferpool b = plan.bufferpools().get(k);
            String e = at("bufferpool", k);
            text(e + ".name", b.name());
            text(e + ".second", b.second());
            integer(e + ".integer1", b.integer1());
            integer(e + ".integer2", b.integer2());
            integer(e + ".integer3", b.integer3());
        }
        List<Node> records = plan.records();
        for (int k = 0; k < records.size(); k++) {
            Node n = records.get(k);
            String r = at("record", k);
            text(r + ".type", String.valueOf(n.type().code()));
            integer(r + ".id", n.id());
            integer(r + ".parentId", n.parentId());
            text(r + ".name", n.name());
            text(r + ".children", n.childIds().stream().map(String::valueOf)
                                   .collect(Collectors.joining(",")));
            integer(r + ".offset", n.offset());
            integer(r + ".size", n.recordSize());
            if (n instanceof OperatorNode) {
                operator(r, (OperatorNode) n);
            } else if (n instanceof TableNode) {
                table(r, (TableNode) n);
            } else if (n instanceof IndexNode) {
                text(r + ".index.tableName", ((IndexNode) n).tableName());
                text(r + ".index.tableCreator", ((IndexNode) n).tableCreator());
            } else if (n instanceof TableFunctionNode) {
                text(r + ".function.name", ((TableFunctionNode) n).functionName());
                text(r + ".function.schema", ((TableFunctionNode) n).schema());
            }
        }
    }
}
