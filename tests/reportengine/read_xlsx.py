#!/usr/bin/python3
# Reader used by tst_export.cpp: prints {"r": ...} as JSON.
import json, sys, openpyxl, datetime
f = openpyxl.load_workbook(sys.argv[1])
v = openpyxl.load_workbook(sys.argv[1], data_only=True)
ws, wv = f.active, v.active
out = {'rows': [], 'widths': {}}
for rf, rv in zip(ws.iter_rows(), wv.iter_rows()):
    row = []
    for cf, cv in zip(rf, rv):
        val = cv.value
        if isinstance(val, datetime.datetime):
            val = val.date().isoformat()
        row.append({'v': val, 't': type(val).__name__, 'f': cf.value if cf.data_type == 'f' else None,
                    'b': bool(cf.font and cf.font.b)})
    out['rows'].append(row)
for k, d in ws.column_dimensions.items():
    out['widths'][k] = d.width
print(json.dumps({'r': out}))
