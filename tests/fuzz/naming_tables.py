#!/usr/bin/env python3
"""Writes the naming table ('name') of every face of every font file in a
folder (at most 8 faces of a collection) into another folder, one file per
face: the seeds of the naming-table fuzz target."""
import os
import struct
import sys

src, dst = sys.argv[1], sys.argv[2]
os.makedirs(dst, exist_ok=True)
for name in sorted(os.listdir(src)):
    data = open(os.path.join(src, name), 'rb').read()
    starts = [0]
    if data[:4] == b'ttcf':
        n = min(struct.unpack('>I', data[8:12])[0], 8)
        starts = list(struct.unpack('>%dI' % n, data[12:12 + 4 * n]))
    for k, s in enumerate(starts):
        count = struct.unpack('>H', data[s + 4:s + 6])[0]
        for i in range(count):
            tag, _, off, length = struct.unpack('>4sIII', data[s + 12 + 16 * i:s + 28 + 16 * i])
            if tag == b'name':
                with open(os.path.join(dst, '%s.%d.name' % (name, k)), 'wb') as out:
                    out.write(data[off:off + length])
