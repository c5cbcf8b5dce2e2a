#!/usr/bin/env python3
"""Checks JSON documents against a JSON Schema (draft 2020-12).

    check_json_schema.py SCHEMA FILE...

Exit status: 0 every document is valid; 1 some document is not (each error
is printed with where it is); 2 a usage error, an unreadable file, or a
schema that is not valid itself; 3 the jsonschema module is missing
(scripts/setup.sh installs python3-jsonschema).
"""
import json
import sys

try:
    import jsonschema
except ImportError:
    print("check_json_schema: the Python module jsonschema is missing "
          "(scripts/setup.sh installs python3-jsonschema)", file=sys.stderr)
    sys.exit(3)


def load(path):
    try:
        with open(path, encoding="utf-8") as f:
            return json.load(f)
    except (OSError, ValueError) as e:
        print(f"check_json_schema: cannot read {path}: {e}", file=sys.stderr)
        sys.exit(2)


def main(argv):
    if len(argv) < 3:
        print(__doc__.strip(), file=sys.stderr)
        return 2
    schema = load(argv[1])
    try:
        jsonschema.Draft202012Validator.check_schema(schema)
    except jsonschema.exceptions.SchemaError as e:
        print(f"check_json_schema: {argv[1]} is not a valid schema: {e.message}", file=sys.stderr)
        return 2
    validator = jsonschema.Draft202012Validator(schema)
    invalid = 0
    for path in argv[2:]:
        errors = sorted(validator.iter_errors(load(path)), key=lambda e: list(e.absolute_path))
        for e in errors:
            where = "/".join(str(p) for p in e.absolute_path) or "(document)"
            print(f"{path}: {where}: {e.message}")
        if errors:
            invalid += 1
    return 1 if invalid else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
