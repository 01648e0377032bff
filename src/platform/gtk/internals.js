// The page-side internals object of the window shell. Injected into the top frame of application
// windows before any of the page's own scripts; the shell fills in the five values below.
(function () {
    'use strict';
    // Read first, while nothing of the page has run in this document: the document's own
    // location and origin. Only a top document whose URL and origin are both one of the origins
    // that may call commands gets the object; in every other document nothing is defined.
    const origins = __PENNON_INTERNALS_ORIGINS__;
    const here = location.protocol + '//' + location.host;
    if (here !== self.origin || !origins.includes(here)) return;

    const key = __PENNON_INVOKE_KEY__;
    const endpoint = __PENNON_INVOKE_ENDPOINT__;
    const keyHeader = __PENNON_INVOKE_KEY_HEADER__;
    const objectName = __PENNON_INTERNALS_NAME__;

    // Taken before the page's scripts run: a page may replace any of these later.
    const fetch = window.fetch.bind(window);
    const stringify = JSON.stringify;
    const parse = JSON.parse;
    const encode = encodeURIComponent;
    const toText = String;
    const PromiseType = Promise;
    const call = Function.prototype.call.bind(Function.prototype.call);
    const getter = (prototype, name) => Object.getOwnPropertyDescriptor(prototype, name).get;
    const then = Promise.prototype.then;
    const responseText = Response.prototype.text;
    const responseStatus = getter(Response.prototype, 'status');
    const typedArrayTag = getter(Object.getPrototypeOf(Uint8Array.prototype), Symbol.toStringTag);
    const arrayBufferLength = getter(ArrayBuffer.prototype, 'byteLength');

    const reject = (value) => new PromiseType((resolve, fail) => fail(value));
    // Raw bytes: a Uint8Array or an ArrayBuffer, told by their internal slots alone.
    function isBytes(value) {
        if (call(typedArrayTag, value) === 'Uint8Array') return true;
        try {
            call(arrayBufferLength, value);
            return true;
        } catch {
            return false;
        }
    }

    function invoke(command, args) {
        // The page's own values are read first, before the key is anywhere the page could see.
        const url = endpoint + encode(toText(command));
        let body;
        let contentType;
        if (isBytes(args)) {
            body = args;
            contentType = 'application/octet-stream';
        } else {
            body = stringify(args === undefined ? {} : args);
            contentType = 'application/json';
        }
        // Objects without a prototype, their members defined, never assigned: reading the fetch
        // options and the headers never reaches a getter, setter or iterator that a page put on
        // Object.prototype (or on Symbol.iterator), and nothing but fetch ever holds them.
        const headers = { __proto__: null, 'Content-Type': contentType, [keyHeader]: key };
        const init = { __proto__: null, method: 'POST', body, headers };
        return call(then, fetch(url, init), (response) =>
            call(then, call(responseText, response), (text) => {
                const status = call(responseStatus, response);
                if (status === 200) return text === '' ? null : parse(text);
                if (status === 400) return reject(parse(text));
                return reject(text);
            }));
    }

    Object.defineProperty(window, objectName, {
        value: Object.freeze({ invoke }),
        writable: false,
        enumerable: false,
        configurable: false,
    });
})();
