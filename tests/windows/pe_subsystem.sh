#!/usr/bin/env bash
# Reads the subsystem field of a Windows executable's PE header and checks it
# is the one given: 2 (GUI, no console window of its own) or 3 (console).
set -euo pipefail
exe="$1" expected="$2"
python3 - "$exe" "$expected" <<'PY'
import struct, sys
data = open(sys.argv[1], 'rb').read()
if data[:2] != b'MZ':
    sys.exit(f'{sys.argv[1]}: not a Windows executable')
pe = struct.unpack_from('<I', data, 0x3C)[0]
if data[pe:pe + 4] != b'PE\0\0':
    sys.exit(f'{sys.argv[1]}: no PE header')
optional = pe + 24
magic = struct.unpack_from('<H', data, optional)[0]
if magic not in (0x10B, 0x20B):
    sys.exit(f'{sys.argv[1]}: unknown optional header {magic:#x}')
subsystem = struct.unpack_from('<H', data, optional + 68)[0]
if subsystem != int(sys.argv[2]):
    sys.exit(f'{sys.argv[1]}: subsystem {subsystem}, expected {sys.argv[2]}')
print(f'{sys.argv[1]}: subsystem {subsystem}')
PY
