// The runner's own check: sync and async tests pass, timers and promises
// resolve in order.
test('assertions hold', () => {
  assert(true);
  assertEqual({ a: [1, 'x'] }, { a: [1, 'x'] });
  assertThrows(() => { throw new TypeError('kind'); }, /TypeError: kind/);
});

test('async bodies are awaited', async () => {
  const order = [];
  await new Promise((resolve) => setTimeout(() => { order.push('timer'); resolve(); }, 1));
  order.push('after');
  assertEqual(order, ['timer', 'after']);
});

test('the test harness is a module like any other', () => {
  assertEqual(typeof NativeModules.ScriptTestHarness.finish, 'function');
});
