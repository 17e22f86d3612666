#!/usr/bin/python3
# Reader used by tst_export.cpp: prints {"r": ...} as JSON.
import json, sys
from html.parser import HTMLParser
class P(HTMLParser):
    def __init__(self):
        super().__init__()
        self.rows, self.cell, self.divs, self.links, self.depth = [], None, [], [], 0
        self.tags, self.nav, self.innav = [], [], False
    def handle_starttag(self, tag, attrs):
        self.tags.append(tag)
        if tag == 'p' and dict(attrs).get('class') == 'nawigator': self.innav = True; self.nav.append('')
        if tag == 'tr': self.rows.append([])
        if tag == 'td': self.cell = ''
        if tag == 'div': self.depth += 1; self.divtext = ''
        if tag == 'a' and dict(attrs).get('href'): self.links.append(dict(attrs)['href'])
    def handle_endtag(self, tag):
        if tag == 'p': self.innav = False
        if tag == 'td': self.rows[-1].append(self.cell.replace('\xa0', ' ').strip()); self.cell = None
        if tag == 'div':
            if self.divtext.strip(): self.divs.append(self.divtext.strip())
            self.divtext = ''
    def handle_data(self, data):
        if self.innav: self.nav[-1] += data
        if self.cell is not None: self.cell += data
        if self.depth: self.divtext = getattr(self, 'divtext', '') + data
p = P()
p.feed(open(sys.argv[1], encoding='utf-8').read())
p.close()
print(json.dumps({'r': {'rows': p.rows, 'divs': p.divs, 'links': p.links, 'tags': sorted(set(p.tags)),
                        'nav': [' '.join(n.replace('\xa0', ' ').split()) for n in p.nav]}}))
