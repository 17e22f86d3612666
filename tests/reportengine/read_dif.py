#!/usr/bin/python3
# Reader used by tst_export.cpp: prints {"r": ...} as JSON.
import json, sys
lines = open(sys.argv[1], encoding='utf-8', newline='').read().split('\r\n')
pos = 0
def take():
    global pos
    pos += 1
    return lines[pos - 1]
def string(s):
    assert s.startswith('"') and s.endswith('"'), s
    return s[1:-1].replace('""', '"')
header = {}
while True:
    topic = take()
    nums = take().split(',')
    val = string(take())
    header[topic] = int(nums[1])
    if topic == 'DATA':
        break
rows = []
while True:
    kind, num = take().split(',', 1)
    val = take()
    if kind == '-1':
        if val == 'EOD':
            break
        assert val == 'BOT', val
        rows.append([])
    elif kind == '0':
        assert val == 'V', val
        rows[-1].append(num)
    elif kind == '1':
        rows[-1].append(string(val))
    else:
        raise ValueError(kind)
assert header['TUPLES'] == len(rows), (header, len(rows))
assert all(len(r) == header['VECTORS'] for r in rows)
print(json.dumps({'r': rows}))
