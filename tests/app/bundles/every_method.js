// Calls every exported method of both modules on a generated library and
// checks the answers. The test puts `EXPECTED` ({ photos, videos }) in front
// of this text. Any failed check throws, which makes the app end with a
// script error.
'use strict';

const { OpenCvModule, ImageToBase64 } = NativeModules;
const checked = [];

function check(condition, what) {
  if (!condition) throw new Error('check failed: ' + what);
}

function sameKeys(entry, keys) {
  return JSON.stringify(Object.keys(entry).sort()) === JSON.stringify([...keys].sort());
}

const DATE = /^\d{4}-\d\d-\d\d \d\d:\d\d:\d\d$/;

async function listing(name, args, count, keys) {
  const text = await OpenCvModule[name](...args);
  check(typeof text === 'string', name + ' gives text');
  const entries = JSON.parse(text);
  check(Array.isArray(entries) && entries.length === count, name + ' lists ' + count + ', got ' + entries.length);
  for (const entry of entries) {
    check(sameKeys(entry, keys), name + ' entry keys ' + JSON.stringify(entry));
    if ('date' in entry) check(DATE.test(entry.date), name + ' date ' + entry.date);
    if ('fileSize' in entry) check(Number.isInteger(entry.fileSize) && entry.fileSize > 0, name + ' fileSize');
  }
  checked.push(name);
  return entries;
}

function scanSlice(count, nextIndex) {
  return new Promise((resolve) => OpenCvModule.calculateSimilarity3(count, nextIndex, resolve));
}

async function run() {
  const photos = await listing('fetchAllImages', [], EXPECTED.photos, ['path', 'date']);
  await listing('fetchAllImagesWithSize', [], EXPECTED.photos, ['path', 'date', 'fileSize']);
  await listing('fetchAllVideos', [], EXPECTED.videos, ['path', 'date']);
  await listing('fetchAllVideosWithSize', [], EXPECTED.videos, ['path', 'date', 'fileSize']);
  const latest = await listing('fetchLatestImagesByCount', [2], 2, ['path']);
  check(photos.some((photo) => photo.path === latest[0].path), 'the newest photo is a photo of the library');

  let progress = { nextIndex: 0 };
  do {
    progress = await scanSlice(0, progress.nextIndex);
    check(Array.isArray(progress.response), 'the scan hands back its pairs');
  } while (progress.nextIndex !== 0);
  check(progress.progressRate === 1, 'a finished scan reports progress 1');
  // Which pairs a scan compares depends on the order in which photos load, so
  // only the records' shape is checked here.
  check(progress.response.length > 0, 'the scan compares photos taken close together');
  for (const pair of progress.response) {
    check(sameKeys(pair, ['imagepath1', 'imagepath2', 'similarity', 'isduplicate', 'issimilar']),
          'pair record keys ' + JSON.stringify(pair));
  }
  checked.push('calculateSimilarity3');

  const photo = photos[0].path;
  check(await OpenCvModule.calculateSimilarity2(photo, photo) === 0, 'a photo scores 0 against itself');
  check(await OpenCvModule.calculateSimilarity2(photo, 'no such photo') === 9999999999,
        'a missing photo scores the missing-image sentinel');
  checked.push('calculateSimilarity2');

  check(OpenCvModule.compareImages(photo, latest[0].path) === undefined, 'compareImages answers nothing');
  checked.push('compareImages');

  const converted = await ImageToBase64.convertToBase64({ assetPath: 'ph://asset?id=' + encodeURIComponent(photo) });
  check(sameKeys(converted, ['base64']), 'convertToBase64 answers { base64 }');
  const lines = converted.base64.split('\r\n');
  check(lines[0].startsWith('/9j/'), 'the base64 text is a JPEG');
  check(lines.slice(0, -1).every((line) => line.length === 64), 'base64 lines are 64 characters long');
  checked.push('convertToBase64');

  let refused = false;
  try {
    OpenCvModule.fetchLatestImagesByCount(-1);
  } catch (error) {
    refused = error instanceof TypeError;
  }
  check(refused, 'a negative count is refused at the call');

  console.log('checked: ' + checked.join(', '));
}

AppRegistry.registerComponent('Quorvane', () => function () {
  run().catch((error) => setTimeout(() => { throw error; }, 0));
});
