// The page-side internals object of the window shell. Injected into the top frame of application
// windows before any of the page's own scripts; the shell fills in the four values below.
(function () {
    'use strict';
    const key = __PENNON_INVOKE_KEY__;
    const endpoint = __PENNON_INVOKE_ENDPOINT__;
    const keyHeader = __PENNON_INVOKE_KEY_HEADER__;
    const objectName = __PENNON_INTERNALS_NAME__;

    // Taken before the page's scripts run, so that a page cannot intercept the key.
    const fetch = window.fetch.bind(window);
    const stringify = JSON.stringify;
    const parse = JSON.parse;
    const encode = encodeURIComponent;
    const Uint8ArrayType = Uint8Array;
    const ArrayBufferType = ArrayBuffer;
    const reject = (value) => Promise.reject(value);

    function invoke(command, args) {
        let body;
        let contentType;
        if (args instanceof Uint8ArrayType || args instanceof ArrayBufferType) {
            body = args;
            contentType = 'application/octet-stream';
        } else {
            body = stringify(args === undefined ? {} : args);
            contentType = 'application/json';
        }
        // Defined in the literal, not assigned: an assignment would run any setter of that name
        // that the page put on Object.prototype.
        const headers = { 'Content-Type': contentType, [keyHeader]: key };
        return fetch(endpoint + encode(String(command)), { method: 'POST', body, headers })
            .then((response) => response.text().then((text) => {
                if (response.status === 200) return text === '' ? null : parse(text);
                if (response.status === 400) return reject(parse(text));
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
