// The online client's transport in the page (platform/web/BrowserOnlineWorker.cpp): one request on the
// page's fetch, answered later through _tw_fetch_done(id, status, body, length, error). Bounded as the
// desktop's worker is: the answer's head within headMs, each piece of the body within readMs, the whole
// within totalMs, at most maxBytes of body (declared or read), so a slow or hostile server costs a failed
// answer, never the page's memory or a frame. Never a cookie or a redirect; nothing cached.
mergeInto(LibraryManager.library, {
  tw_fetch_start: function(id, method, url, bodyPtr, bodyLength, gzip, token, headMs, readMs, totalMs, maxBytes) {
    var done = false;
    var controller = new AbortController();
    var timers = [];
    var why = null; // set when we cut the request short
    var finish = function(status, bytes, error) {
      if (done) return;
      done = true;
      timers.forEach(clearTimeout);
      delete twFetches[id];
      var body = 0, length = 0, text = 0;
      if (bytes && bytes.length) {
        length = bytes.length;
        body = _malloc(length);
        HEAPU8.set(bytes, body);
      }
      if (error) {
        var n = lengthBytesUTF8(error) + 1;
        text = _malloc(n);
        stringToUTF8(error, text, n);
      }
      Module['_tw_fetch_done'](id, status, body, length, text);
    };
    var cut = function(reason) {
      why = reason;
      controller.abort();
    };
    var head = setTimeout(function() { cut('no answer within ' + headMs + ' ms'); }, headMs);
    timers.push(head);
    timers.push(setTimeout(function() { cut('no answer within ' + totalMs + ' ms'); }, totalMs));
    twFetches[id] = function() { done = true; timers.forEach(clearTimeout); controller.abort(); };

    var headers = {};
    if (token) headers['Authorization'] = 'Bearer ' + UTF8ToString(token);
    var init = {
      method: UTF8ToString(method), headers: headers, signal: controller.signal, credentials: 'omit',
      redirect: 'manual', cache: 'no-store', referrerPolicy: 'no-referrer', mode: 'cors'
    };
    var body = null;
    if (init.method === 'POST') {
      headers['Content-Type'] = 'application/json';
      body = HEAPU8.slice(bodyPtr, bodyPtr + bodyLength);
    }
    var failed = function(e) {
      finish(0, null, why || ('no answer (' + (e && e.name === 'TypeError' ?
          'the network, or the server refused this page' : String(e && e.message || e)) + ')'));
    };
    // A body the program wants gzipped goes as the desktop's does, where the browser can compress (else as
    // it is: the server takes both).
    var ready = Promise.resolve(body);
    if (body && gzip && typeof CompressionStream !== 'undefined') {
      ready = new Response(new Blob([body]).stream().pipeThrough(new CompressionStream('gzip'))).arrayBuffer()
        .then(function(b) { headers['Content-Encoding'] = 'gzip'; return new Uint8Array(b); }, function() { return body; });
    }
    var target = UTF8ToString(url);
    var started = ready.then(function(b) {
      if (b) init.body = b;
      return fetch(target, init);
    });
    started.then(function(res) {
      clearTimeout(head);
      if (res.type === 'opaqueredirect' || (res.status >= 300 && res.status < 400))
        return finish(0, null, 'refused a redirect, which is not followed');
      var declared = res.headers.get('Content-Length');
      if (declared !== null && Number(declared) > maxBytes)
        return cut('refused an answer of more than ' + maxBytes + ' bytes'), failed();
      if (!res.body) return res.arrayBuffer().then(function(b) { finish(res.status, new Uint8Array(b), null); });
      var reader = res.body.getReader();
      var parts = [], got = 0, piece = null;
      var next = function() {
        clearTimeout(piece);
        piece = setTimeout(function() { cut('no answer within ' + readMs + ' ms'); }, readMs);
        timers.push(piece);
        return reader.read().then(function(step) {
          if (step.done) {
            var all = new Uint8Array(got), at = 0;
            parts.forEach(function(p) { all.set(p, at); at += p.length; });
            return finish(res.status, all, null);
          }
          got += step.value.length;
          // What arrives is counted after the browser's own decoding: the limit holds for a compressed
          // answer too.
          if (got > maxBytes) {
            cut('refused an answer of more than ' + maxBytes + ' bytes');
            return failed();
          }
          parts.push(step.value);
          return next();
        });
      };
      return next();
    }).catch(failed);
  },
  tw_fetch_abort: function(id) {
    if (twFetches[id]) twFetches[id]();
    delete twFetches[id];
  },
  $twFetches: {},
  tw_fetch_start__deps: ['malloc', '$twFetches'],
  tw_fetch_abort__deps: ['$twFetches'],
});
