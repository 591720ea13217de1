// A bundle that never becomes idle: an interval timer keeps it busy, so only
// a signal ends the app.
'use strict';

AppRegistry.registerComponent('Quorvane', () => function Quorvane() {
  setInterval(() => {}, 60 * 60 * 1000);
  console.log('waiting for a signal');
});
