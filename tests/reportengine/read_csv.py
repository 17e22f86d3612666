#!/usr/bin/python3
# Reader used by tst_export.cpp: prints {"r": ...} as JSON.
import csv, json, sys
with open(sys.argv[1], encoding='utf-8-sig', newline='') as f:
    rows = list(csv.reader(f, delimiter=sys.argv[2], quotechar=sys.argv[3]))
print(json.dumps({'r': rows}))
