// ESLint's rules for the page's modules (web/), the browser tests
// (tests/e2e) and the Node.js scripts (scripts/); run by scripts/lint.sh.
'use strict';

const js = require('@eslint/js');
const globals = require('globals');

const rules = {
  ...js.configs.recommended.rules,
  'no-unused-vars': ['error', { args: 'after-used', caughtErrors: 'none' }],
  'no-implicit-globals': 'error',
  'no-var': 'error',
  'prefer-const': 'error',
  eqeqeq: ['error', 'always'],
};

module.exports = [
  {
    // ES modules in the browser: nothing is global but what a module sets on
    // window by name.
    files: ['web/**/*.js'],
    languageOptions: {
      ecmaVersion: 2022,
      sourceType: 'module',
      globals: { ...globals.browser },
    },
    rules: { ...rules, 'no-shadow': 'error' },
  },
  {
    // Node.js; the functions the tests hand to page.evaluate run in the page,
    // so the browser's names are known there too.
    files: ['tests/e2e/**/*.js', 'scripts/**/*.js', 'eslint.config.js'],
    languageOptions: {
      ecmaVersion: 2022,
      sourceType: 'commonjs',
      globals: { ...globals.node, ...globals.browser },
    },
    rules,
  },
];
