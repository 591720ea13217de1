// A bundle whose root component throws when it is mounted.
'use strict';

function explode() {
  throw new Error('the bundle failed on purpose');
}

AppRegistry.registerComponent('Quorvane', () => function Quorvane() {
  console.log('mounting');
  explode();
});
