// The modules reach the script under their script names.
test('both modules are found under their script names', () => {
  assertEqual(typeof NativeModules.OpenCvModule, 'object');
  assertEqual(typeof NativeModules.ImageToBase64, 'object');
});

test('no module is named after the class with the host prefix', () => {
  assertEqual(NativeModules.RCTOpenCvModule, undefined);
  assert(!Object.keys(NativeModules).some((name) => name.startsWith('RCT')), Object.keys(NativeModules).join());
});
