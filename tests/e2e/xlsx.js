// Reads the cells of an .xlsx workbook in the browser tests: the file is a zip
// archive of XML parts; node's zlib inflates the parts, a few regular
// expressions read the sheets (enough for the workbooks the program writes).
'use strict';

const zlib = require('node:zlib');

// name -> Buffer of every file in a zip archive, from its central directory.
function unzip(buffer) {
  let end = buffer.length - 22;
  while (end >= 0 && buffer.readUInt32LE(end) !== 0x06054b50) end -= 1;
  if (end < 0) throw new Error('not a zip archive');
  const count = buffer.readUInt16LE(end + 10);
  let at = buffer.readUInt32LE(end + 16);
  const files = {};
  for (let i = 0; i < count; i++) {
    if (buffer.readUInt32LE(at) !== 0x02014b50) throw new Error('bad central directory');
    const method = buffer.readUInt16LE(at + 10);
    const size = buffer.readUInt32LE(at + 20);
    const nameLength = buffer.readUInt16LE(at + 28);
    const extraLength = buffer.readUInt16LE(at + 30);
    const commentLength = buffer.readUInt16LE(at + 32);
    const local = buffer.readUInt32LE(at + 42);
    const name = buffer.toString('utf8', at + 46, at + 46 + nameLength);
    const dataStart = local + 30 + buffer.readUInt16LE(local + 26) + buffer.readUInt16LE(local + 28);
    const data = buffer.subarray(dataStart, dataStart + size);
    files[name] = method === 8 ? zlib.inflateRawSync(data) : Buffer.from(data);
    at += 46 + nameLength + extraLength + commentLength;
  }
  return files;
}

const unescapeXml = (s) => s.replace(/&lt;/g, '<').replace(/&gt;/g, '>').replace(/&quot;/g, '"')
  .replace(/&apos;/g, "'").replace(/&amp;/g, '&');

function columnIndex(letters) {
  return [...letters].reduce((n, ch) => n * 26 + ch.charCodeAt(0) - 64, 0) - 1;
}

// { sheetName: [[cell, ...], ...] }: strings as strings, numbers as numbers,
// missing cells as null.
function readWorkbook(buffer) {
  const files = unzip(buffer);
  const text = (name) => (files[name] ? files[name].toString('utf8') : '');
  const shared = [...text('xl/sharedStrings.xml').matchAll(/<si>([\s\S]*?)<\/si>/g)]
    .map((m) => unescapeXml([...m[1].matchAll(/<t[^>]*>([\s\S]*?)<\/t>/g)].map((t) => t[1]).join('')));
  const targets = {};
  for (const m of text('xl/_rels/workbook.xml.rels').matchAll(/<Relationship ([^>]*)\/>/g)) {
    const id = /Id="([^"]+)"/.exec(m[1])[1];
    targets[id] = /Target="([^"]+)"/.exec(m[1])[1];
  }
  const sheets = {};
  for (const m of text('xl/workbook.xml').matchAll(/<sheet ([^>]*)\/>/g)) {
    const name = unescapeXml(/name="([^"]+)"/.exec(m[1])[1]);
    const rel = /r:id="([^"]+)"/.exec(m[1])[1];
    const rows = [];
    for (const row of text('xl/' + targets[rel]).matchAll(/<row [^>]*>([\s\S]*?)<\/row>/g)) {
      const cells = [];
      for (const c of row[1].matchAll(/<c ([^>]*?)(?:\/>|>([\s\S]*?)<\/c>)/g)) {
        const ref = /r="([A-Z]+)\d+"/.exec(c[1])[1];
        const type = (/t="(\w+)"/.exec(c[1]) || [])[1];
        const v = /<v>([^<]*)<\/v>/.exec(c[2] || '');
        let value = null;
        if (v) value = type === 's' ? shared[Number(v[1])] : type === 'str' ? unescapeXml(v[1]) : Number(v[1]);
        const inline = /<is>[\s\S]*?<t[^>]*>([\s\S]*?)<\/t>/.exec(c[2] || '');
        if (inline) value = unescapeXml(inline[1]);
        const col = columnIndex(ref);
        while (cells.length < col) cells.push(null);
        cells[col] = value;
      }
      rows.push(cells);
    }
    sheets[name] = rows;
  }
  return sheets;
}

module.exports = { unzip, readWorkbook };
