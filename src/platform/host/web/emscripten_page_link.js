// The page's side of EmscriptenPageLink: each function hands on to the
// object the page gave the module as `amberPage` (see web/page.js). The two
// waits suspend the run (Asyncify) until the page calls wakeUp.
mergeInto(LibraryManager.library, {
  amber_page_now: function () {
    return performance.now();
  },
  amber_page_sleep_until: function (wallMs) {
    return Asyncify.handleSleep(function (wakeUp) {
      Module['amberPage'].sleepUntil(wallMs, wakeUp);
    });
  },
  amber_page_hold: function () {
    return Asyncify.handleSleep(function (wakeUp) {
      Module['amberPage'].hold(wakeUp);
    });
  },
  amber_page_frame_shown: function () {
    Module['amberPage'].frameShown();
  },
  amber_page_sound: function (samples, count, first) {
    Module['amberPage'].sound(HEAP16.subarray(samples >> 1, (samples >> 1) + count), first);
  },
  amber_page_ended: function () {
    Module['amberPage'].ended();
  },
});
