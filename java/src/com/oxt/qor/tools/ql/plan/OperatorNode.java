package com.oxt.qor.tools.ql.plan;

import java.util.List;
import java.util.Optional;

/** An operator of the plan, with its cost, properties and input arguments. */
public final class OperatorNode extends Node {
    private final Cost cost;
    private final Property property;
    private final boolean hasInputArguments;
    private final List<Argument> arguments;

    OperatorNode(Common common, Cost cost, Property property, boolean hasInputArguments,
                 List<Argument> arguments) {
        super(common);
        this.cost = cost;
        this.property = property;
        this.hasInputArguments = hasInputArguments;
        this.arguments = List.copyOf(arguments);
    }

    @Override
    public NodeType type() {
        return NodeType.OPERATOR;
    }

    /**
     * The operator's type name without the record's trailing blanks.
     *
     * @return the type name, such as "SORT" or "HSJOIN"
     */
    public String operatorType() {
        return name().stripTrailing();
    }

    /**
     * The operator's cost figures.
     *
     * @return the cost
     */
    public Cost cost() {
        return cost;
    }

    /**
     * The properties of the operator's output.
     *
     * @return the properties
     */
    public Property property() {
        return property;
    }

    /**
     * Whether the operator's record has an input-arguments part (the index
     * AND, union and XML AND/OR operators have none).
     *
     * @return whether it has one
     */
    public boolean hasInputArguments() {
        return hasInputArguments;
    }

    /**
     * The operator's input arguments, in record order.
     *
     * @return the arguments; empty when it has none
     */
    public List<Argument> arguments() {
        return arguments;
    }

    /**
     * The input argument with this name.
     *
     * @param argumentName "a1", "a2", ...
     * @return the argument, or empty when the operator has none of this name
     */
    public Optional<Argument> argument(String argumentName) {
        for (Argument a : arguments) {
            if (a.name().equals(argumentName)) {
                return Optional.of(a);
            }
        }
        return Optional.empty();
    }
}
