// Must make the runner fail: one failing assertion among passing tests.
test('passes', () => assert(true));
test('fails', () => assertEqual(1, 2, 'one is not two'));
