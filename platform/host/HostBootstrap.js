// The host's bootstrap: what the script sees (console, timers, NativeModules,
// AppRegistry), built over four native functions and the module table.
//
// Evaluated once per runtime, before the bundle, as the expression below. It
// is called with the global object, `natives` (log(level, text),
// setTimer(callback, ms, repeats) -> id, clearTimer(id),
// call(moduleIndex, methodIndex, ...args)) and `moduleConfig`
// ([[scriptName, [methodName, ...]], ...]), and returns the function that
// mounts a registered root component.
(function (global, natives, moduleConfig) {
  'use strict';
  function format(value) {
    if (typeof value === 'string') return value;
    if (value instanceof Error) return String(value);
    if (typeof value === 'object' && value !== null) {
      try { return JSON.stringify(value); } catch (e) { return String(value); }
    }
    return String(value);
  }
  function writer(level) {
    return function (...args) { natives.log(level, args.map(format).join(' ')); };
  }
  global.console = { log: writer('log'), info: writer('info'), warn: writer('warn'), error: writer('error') };

  function timer(name, repeats) {
    return function (callback, delay, ...args) {
      if (typeof callback !== 'function') throw new TypeError(name + ': the callback must be a function');
      const run = args.length ? function () { callback(...args); } : callback;
      return natives.setTimer(run, Number(delay) || 0, repeats);
    };
  }
  global.setTimeout = timer('setTimeout', false);
  global.setInterval = timer('setInterval', true);
  global.clearTimeout = global.clearInterval = function (id) {
    if (typeof id === 'number') natives.clearTimer(id);
  };

  const modules = {};
  moduleConfig.forEach(function ([moduleName, methodNames], moduleIndex) {
    const module = {};
    methodNames.forEach(function (methodName, methodIndex) {
      module[methodName] = function (...args) { return natives.call(moduleIndex, methodIndex, ...args); };
    });
    modules[moduleName] = module;
  });
  global.NativeModules = modules;

  const components = new Map();
  global.AppRegistry = {
    registerComponent(name, provider) {
      if (typeof provider !== 'function') {
        throw new TypeError('AppRegistry.registerComponent("' + name + '"): expected a function that returns the component');
      }
      components.set(String(name), provider);
      return name;
    },
    getAppKeys() { return Array.from(components.keys()); },
  };
  return function mount(name, properties) {
    const provider = components.get(name);
    if (!provider) {
      throw new Error('Root component "' + name + '" has not been registered: the bundle must call ' +
                      'AppRegistry.registerComponent("' + name + '", () => Component)');
    }
    const component = provider();
    if (typeof component !== 'function') {
      throw new TypeError('Root component "' + name + '": its provider did not return a function');
    }
    return component(properties);
  };
})
