// The page bridge. Injected into the main frame of every application window ("main" and the
// "w-" windows) whenever a new document starts, after the window shell's internals object and
// before the page's own scripts.
//
// It gives the site `window.Pennon` (printing, saving, outside links, printers, the cash drawer)
// and takes over three things the browser would otherwise do by itself: `window.open`, clicks on
// links that open a new window or an outside app, and downloads of `data:` and `blob:` links.
// Every call to the shell goes through the internals object's `invoke`, looked up at the moment
// of the call. All state belongs to the document; a navigation runs the script anew.
(function () {
    'use strict';

    // Once per document, however often the script is evaluated.
    if (window.__pnnDesk) return;
    window.__pnnDesk = 1;

    const DEFAULT_FILE_NAME = 'ملف';
    const DEFAULT_MEDIA_TYPE = 'application/octet-stream';
    const PRINT_FAILED = 'ما زبطت الطباعة';
    const SAVE_FAILED = 'ما قدرنا نحفظ الملف';

    // Sends one page command and returns the promise of its answer. Never throws: a missing
    // internals object (or an invoke that throws) gives a rejected promise instead.
    function inv(cmd, args) {
        try {
            return window.__PENNON_INTERNALS__.invoke(cmd, args || {});
        } catch (error) {
            return Promise.reject(error);
        }
    }

    // Shows a message through the site's own `window.toast`, when it has one.
    function note(t) {
        try {
            if (typeof window.toast === 'function') window.toast(t);
        } catch (ignored) {
            // The site's toast is not ours to report on.
        }
    }

    const version = /PennonDesk-\w+\/([\d.]+)/.exec(navigator.userAgent);

    window.Pennon = {
        desktop: true,
        printHtml(html, name) {
            inv('print_html', { html: String(html || ''), name: String(name || '') })
                .then(undefined, () => note(PRINT_FAILED));
        },
        // The media type is not passed on: the shell saves bytes under a name.
        saveFile(b64, mime, name) {
            if (!b64) {
                note(SAVE_FAILED);
                return;
            }
            inv('save_file', { b64: String(b64), name: String(name || DEFAULT_FILE_NAME) })
                .then((saved) => {
                    // An empty answer: the user cancelled the dialog.
                    if (saved) note('✓ انحفظ «' + saved + '»');
                })
                .then(undefined, () => note(SAVE_FAILED));
        },
        openUrl(u) {
            inv('open_url', { url: String(u) });
        },
        version: version ? version[1] : '',
        printers() {
            return inv('list_printers', {});
        },
        printSilent(html, printer) {
            return inv('print_silent', { html: String(html || ''), printer: String(printer || '') });
        },
        drawer(printer) {
            return inv('drawer', { printer: String(printer || '') });
        },
        // Members the site calls on other platforms; nothing to do here.
        pushState() {},
        pushRegister() {},
        listen() {},
        openSettings() {},
    };

    // Sends a URL, resolved against the page's address, to `open_url`. A URL that cannot be
    // resolved is dropped; the answer is not awaited.
    function openResolved(u) {
        try {
            inv('open_url', { url: new URL(u, location.href).href });
        } catch (ignored) {
            // Nothing to open.
        }
    }

    // window.open: web addresses go to `open_url` and the page gets no window object; blank,
    // script, blob and data windows stay with the page's own function.
    const pageOpen = window.open;
    window.open = function (u) {
        if (!u || String(u) === 'about:blank' || /^(javascript|blob|data):/i.test(String(u))) {
            return pageOpen.apply(window, arguments);
        }
        openResolved(u);
        return null;
    };

    // Links that open a new window, and links to outside apps (phone, messages, mail, WhatsApp),
    // go to `open_url` whichever button or key made the click. Downloads are handled below.
    document.addEventListener('click', (event) => {
        const target = event.target;
        const a = target && target.closest ? target.closest('a[href]') : null;
        if (!a || a.hasAttribute('download')) return;
        const h = a.getAttribute('href') || '';
        if (/^(javascript:|#)/i.test(h)) return;
        if (a.target === '_blank' || /^(tel|sms|mailto|whatsapp):/i.test(h)) {
            event.preventDefault();
            openResolved(h);
        }
    }, true);

    // Downloads of data: and blob: links become `save_file` calls. Blobs are remembered under the
    // object URLs this document made for them, so that their links can be read back.
    const blobs = new Map();
    const pageCreateObjectURL = URL.createObjectURL;
    URL.createObjectURL = function (object) {
        const url = pageCreateObjectURL.apply(URL, arguments);
        if (object instanceof Blob) blobs.set(url, object);
        return url;
    };

    // The base64 of a string's UTF-8 bytes.
    function utf8Base64(text) {
        const bytes = new TextEncoder().encode(text);
        let binary = '';
        for (let start = 0; start < bytes.length; start += 0x8000) {
            binary += String.fromCharCode.apply(null, bytes.subarray(start, start + 0x8000));
        }
        return btoa(binary);
    }

    // Saves the content of a data: URL under the name n. Throws (URIError) when the text after
    // the comma is not valid percent-encoding.
    function out(dataUrl, type, n) {
        const s = String(dataUrl);
        const i = s.indexOf(',');
        const head = s.slice(0, i);
        const body = s.slice(i + 1);
        const content = /;base64/.test(head) ? body : utf8Base64(decodeURIComponent(body));
        const headType = /^data:([^;,]+)/.exec(head);
        const mediaType = type || (headType ? headType[1] : '') || DEFAULT_MEDIA_TYPE;
        window.Pennon.saveFile(content, mediaType, n);
    }

    // Takes the download of anchor a when its URL is a data: URL or a blob: URL of a remembered
    // Blob; answers whether it did. A Blob is read asynchronously, after the answer.
    function send(a) {
        const h = a.href || '';
        const n = a.getAttribute('download') || DEFAULT_FILE_NAME;
        if (/^data:/.test(h)) {
            out(h, '', n);
            return true;
        }
        if (/^blob:/.test(h) && blobs.has(h)) {
            const blob = blobs.get(h);
            const reader = new FileReader();
            reader.onload = () => out(reader.result, blob.type, n);
            reader.onerror = () => note(SAVE_FAILED);
            reader.readAsDataURL(blob);
            return true;
        }
        return false;
    }

    // Scripts that download by calling click() on an anchor never dispatch a click event when
    // the download is taken.
    const pageClick = HTMLAnchorElement.prototype.click;
    HTMLAnchorElement.prototype.click = function () {
        if (this.hasAttribute('download') && send(this)) return;
        return pageClick.apply(this, arguments);
    };

    document.addEventListener('click', (event) => {
        const target = event.target;
        const a = target && target.closest ? target.closest('a[download]') : null;
        if (a && send(a)) event.preventDefault();
    }, true);
})();
