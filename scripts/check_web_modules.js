// Checks the page's modules beyond what ESLint sees (run by scripts/lint.sh):
//   - every module of web/src is served: listed in web/resources.list as
//     /js/<path under web/src>, as JavaScript, and nothing else is listed there;
//   - every module is reached from the entry module /js/main.js through the
//     imports, and every import names a module that exists;
//   - no markup has an inline event handler (on...="..."), neither the
//     page's partials nor the templates in the modules: events go through
//     data-action (web/src/actions.js).
// Prints each problem and exits 1 when there is one.
'use strict';

const fs = require('node:fs');
const path = require('node:path');

const ROOT = path.resolve(__dirname, '..');
const SRC = path.join(ROOT, 'web', 'src');
const problems = [];

function filesUnder(dir, ending) {
  return fs.readdirSync(dir, { withFileTypes: true }).flatMap((entry) => {
    const full = path.join(dir, entry.name);
    if (entry.isDirectory()) return filesUnder(full, ending);
    return entry.name.endsWith(ending) ? [full] : [];
  });
}

const rel = (file) => path.relative(ROOT, file).split(path.sep).join('/');
const modules = filesUnder(SRC, '.js').map(rel).sort();

// Served: the /js/ lines of the resource list.
const served = new Map();
for (const line of fs.readFileSync(path.join(ROOT, 'web', 'resources.list'), 'utf8').split('\n')) {
  const fields = line.trim().split(/\s+/);
  if (!fields[0] || !fields[0].startsWith('/js/')) continue;
  const file = fields[fields.length - 1];
  served.set(file, fields[0]);
  if (fields[0] !== '/js/' + path.posix.relative('web/src', file)) {
    problems.push(`web/resources.list: ${fields[0]} should serve web/src${fields[0].slice(3)}, not ${file}`);
  }
  if (!line.includes('application/javascript')) problems.push(`web/resources.list: ${fields[0]} is not served as JavaScript`);
}
for (const file of modules) {
  if (!served.has(file)) problems.push(`${file} is not listed in web/resources.list`);
}
for (const file of served.keys()) {
  if (!modules.includes(file)) problems.push(`web/resources.list lists ${file}, which does not exist`);
}

// Reached from the entry module.
const IMPORT = /^\s*(?:import|export)\s[^'"]*?from\s*['"]([^'"]+)['"]|^\s*import\s*['"]([^'"]+)['"]/gm;
const reached = new Set();
const pending = ['web/src/main.js'];
while (pending.length) {
  const file = pending.pop();
  if (reached.has(file)) continue;
  reached.add(file);
  const text = fs.readFileSync(path.join(ROOT, file), 'utf8');
  for (const match of text.matchAll(IMPORT)) {
    const spec = match[1] || match[2];
    if (!spec.startsWith('./') && !spec.startsWith('../')) {
      problems.push(`${file}: imports ${spec}, which is not a module of the page`);
      continue;
    }
    const target = path.posix.normalize(path.posix.join(path.posix.dirname(file), spec));
    if (!modules.includes(target)) problems.push(`${file}: imports ${spec}, which does not exist`);
    else pending.push(target);
  }
}
for (const file of modules) {
  if (!reached.has(file)) problems.push(`${file} is not imported from web/src/main.js`);
}

// No inline event handlers.
const INLINE = /\son[a-z]+\s*=\s*["'`]/g;
for (const file of [...filesUnder(SRC, '.html'), ...filesUnder(SRC, '.js')]) {
  const text = fs.readFileSync(file, 'utf8');
  for (const match of text.matchAll(INLINE)) {
    const line = text.slice(0, match.index).split('\n').length;
    problems.push(`${rel(file)}:${line}: inline event handler ${match[0].trim()}; use data-action`);
  }
}

problems.forEach((p) => console.error(p));
if (problems.length) process.exit(1);
console.log(`web modules: ${modules.length} served and reached from main.js, no inline handlers`);
