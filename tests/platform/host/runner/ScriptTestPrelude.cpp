/*
 * Builds the prelude: a JavaScript text that defines test(), assert(), assertEqual() and
 * assertThrows(), then defers the run of the registered tests with setTimeout(…, 0) so that it
 * starts only after the whole test file has run. Each test body is awaited in turn, and the totals
 * go to the harness module. The text is flattened to one line before the runner puts it in front
 * of the test file.
 */
#include "tests/platform/host/runner/ScriptTestPrelude.h"

#include <algorithm>

namespace {

// No line comments: the text is joined into one line.
constexpr const char* kPrelude = R"JS(
(function (global) {
  'use strict';
  const tests = [];
  global.test = function (name, body) { tests.push({ name: String(name), body: body }); };
  function fail(message) { throw new Error(message); }
  global.assert = function (condition, message) {
    if (!condition) fail('assertion failed' + (message ? ': ' + message : ''));
  };
  global.assertEqual = function (actual, expected, message) {
    const a = JSON.stringify(actual);
    const e = JSON.stringify(expected);
    if (a !== e) fail((message ? message + ': ' : '') + 'expected ' + e + ' but got ' + a);
  };
  global.assertThrows = function (body, pattern, message) {
    try { body(); } catch (error) {
      if (pattern && !pattern.test(String(error))) {
        fail((message ? message + ': ' : '') + 'threw ' + error + ', which does not match ' + pattern);
      }
      return error;
    }
    fail((message ? message + ': ' : '') + 'expected an exception');
  };
  setTimeout(async function () {
    let failed = 0;
    for (const t of tests) {
      try {
        await t.body();
        console.log('PASS ' + t.name);
      } catch (error) {
        failed++;
        console.log('FAIL ' + t.name + ': ' + error + (error && error.stack ? ' at ' + error.stack : ''));
      }
    }
    NativeModules.ScriptTestHarness.finish(tests.length, failed);
  }, 0);
})(globalThis);
)JS";

}  // namespace

std::string scriptTestPrelude() {
  std::string line = kPrelude;
  std::replace(line.begin(), line.end(), '\n', ' ');
  return line;
}
