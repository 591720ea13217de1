// Must make the runner fail: a test whose promise never settles.
test('never settles', () => new Promise(() => {}));
