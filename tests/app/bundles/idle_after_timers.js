// A bundle that finishes after a chain of timers and a promise; the app must
// wait for all of them and then end by itself.
'use strict';

AppRegistry.registerComponent('Quorvane', () => function Quorvane(properties) {
  console.log('properties: ' + JSON.stringify(properties));
  let left = 3;
  const tick = () => {
    left -= 1;
    if (left > 0) {
      setTimeout(tick, 5);
    } else {
      Promise.resolve().then(() => console.log('last task ran'));
    }
  };
  setTimeout(tick, 5);
});
