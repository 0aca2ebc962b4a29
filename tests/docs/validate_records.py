#!/usr/bin/env python3
"""validate_records.py SCHEMA FILE...: every line of each record file must be
one whole JSON object valid against the record schema, and each file must end
with a line feed. Prints each fault with its file and line; exit 1 on any."""
import json
import sys

import jsonschema


def main(argv):
    if len(argv) < 3:
        print(__doc__, file=sys.stderr)
        return 2
    with open(argv[1], encoding="utf-8") as f:
        schema = json.load(f)
    jsonschema.Draft202012Validator.check_schema(schema)
    validator = jsonschema.Draft202012Validator(schema)
    faults = 0
    for path in argv[2:]:
        with open(path, "rb") as f:
            data = f.read()
        if data and not data.endswith(b"\n"):
            print(f"{path}: the last line is not whole (no line feed)")
            faults += 1
        for number, line in enumerate(data.split(b"\n")[:-1], start=1):
            try:
                record = json.loads(line)
            except ValueError as e:
                print(f"{path}:{number}: not one JSON object: {e}")
                faults += 1
                continue
            for error in validator.iter_errors(record):
                where = "/".join(str(part) for part in error.absolute_path) or "(the record)"
                print(f"{path}:{number}: {where}: {error.message}")
                faults += 1
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
