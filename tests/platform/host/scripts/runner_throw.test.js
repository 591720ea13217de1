// Must make the runner fail: the file itself throws.
test('never runs', () => {});
throw new Error('the test file is broken');
