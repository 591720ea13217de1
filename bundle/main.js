// Quorvane's script bundle: lists the photo library, scans the newest photos
// for duplicate and similar pairs, and prints what it found. It registers the
// root component "Quorvane"; the native side mounts it after launch.
//
// Output is for a person reading a terminal: short lines with totals. A
// native method that this build lacks is reported and its step skipped.
'use strict';

const OpenCvModule = NativeModules.OpenCvModule || {};

function has(method) {
  if (typeof OpenCvModule[method] === 'function') return true;
  console.log(`(skipped: this build has no OpenCvModule.${method})`);
  return false;
}

function formatBytes(bytes) {
  if (bytes < 1024) return `${bytes} B`;
  const units = ['KB', 'MB', 'GB', 'TB'];
  let value = bytes / 1024;
  let unit = 0;
  while (value >= 1024 && unit < units.length - 1) {
    value /= 1024;
    unit += 1;
  }
  return `${value.toFixed(value < 10 ? 1 : 0)} ${units[unit]}`;
}

function parseListing(text) {
  if (text === '') return [];
  return JSON.parse(text);
}

function totalSize(entries) {
  return entries.reduce((sum, entry) => sum + (entry.fileSize || 0), 0);
}

function describe(path, byPath) {
  const entry = byPath.get(path);
  if (!entry) return path;
  const details = [entry.date, entry.fileSize !== undefined ? formatBytes(entry.fileSize) : null]
    .filter(Boolean)
    .join(', ');
  return details ? `${path} (${details})` : path;
}

function scanSlice(count, nextIndex) {
  return new Promise((resolve) => {
    OpenCvModule.calculateSimilarity3(count, nextIndex, (progress) => resolve(progress));
  });
}

async function scanLibrary(count) {
  let nextIndex = 0;
  let slice = 0;
  for (;;) {
    const progress = await scanSlice(count, nextIndex);
    slice += 1;
    const pairs = progress.response || [];
    const percent = Math.floor((progress.progressRate || 0) * 100);
    console.log(`  slice ${slice}: ${percent}% scanned, ${pairs.length} pairs compared`);
    if (progress.nextIndex === 0) return pairs;
    if (!(progress.nextIndex > nextIndex)) {
      throw new Error(`the scan did not advance (next index ${progress.nextIndex} after ${nextIndex})`);
    }
    nextIndex = progress.nextIndex;
  }
}

function printLargest(title, entries) {
  const shown = 5;
  console.log(`${title}: ${entries.length} (${formatBytes(totalSize(entries))})`);
  const largest = [...entries].sort((a, b) => (b.fileSize || 0) - (a.fileSize || 0)).slice(0, shown);
  for (const entry of largest) console.log(`  ${entry.path}  ${entry.date}  ${formatBytes(entry.fileSize || 0)}`);
  if (entries.length > shown) console.log(`  ... and ${entries.length - shown} smaller`);
}

function printPairs(title, pairs, byPath, showScore) {
  console.log(`${title}: ${pairs.length}`);
  for (const pair of pairs) {
    const score = showScore ? `  score ${Number(pair.similarity).toFixed(6)}` : '';
    console.log(`  ${describe(pair.imagepath1, byPath)}`);
    console.log(`    ~ ${describe(pair.imagepath2, byPath)}${score}`);
  }
}

async function listing(method) {
  return has(method) ? parseListing(await OpenCvModule[method]()) : [];
}

async function run() {
  const photos = await listing('fetchAllImagesWithSize');
  const videos = await listing('fetchAllVideosWithSize');
  printLargest('Photos', photos);
  printLargest('Videos', videos);

  if (photos.length === 0 || !has('calculateSimilarity3')) {
    console.log('Done: nothing to scan.');
    return;
  }
  const byPath = new Map(photos.map((photo) => [photo.path, photo]));
  console.log(`Scanning ${photos.length} photos for duplicates and similar photos...`);
  const pairs = await scanLibrary(0);

  const duplicates = pairs.filter((pair) => pair.isduplicate);
  const similar = pairs.filter((pair) => pair.issimilar);
  printPairs('Duplicate pairs', duplicates, byPath, false);
  printPairs('Similar pairs', similar, byPath, true);

  // The pairs found depend on the order in which the photos loaded, so a
  // run may find none; the first compared pair is scored then.
  const sample = similar[0] || duplicates[0] || pairs[0];
  if (sample && has('calculateSimilarity2')) {
    const score = await OpenCvModule.calculateSimilarity2(sample.imagepath1, sample.imagepath2);
    console.log(`Score of ${sample.imagepath1} against ${sample.imagepath2}: ${score}`);
  }
  console.log(`Done: ${pairs.length} pairs compared, ${duplicates.length} duplicate, ${similar.length} similar.`);
}

function Quorvane() {
  // A failure is rethrown outside the promise chain, so that the host reports
  // it with its stack as an uncaught script error and the run ends in failure.
  run().catch((error) => setTimeout(() => { throw error; }, 0));
}

AppRegistry.registerComponent('Quorvane', () => Quorvane);
