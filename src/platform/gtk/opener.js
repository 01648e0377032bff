// The system opener's page script. A Ctrl- or Shift-click on a link to a web page, a mail address
// or a telephone number asks for the link to open somewhere else; this program opens nothing for
// such a click, so it is taken here, on the window in the capture phase, before the page bridge
// and the page's own listeners see it, and it does nothing. Injected into the top frame of
// application windows before any other script.
(function () {
    'use strict';
    const closest = Element.prototype.closest;
    const protocolOf = Object.getOwnPropertyDescriptor(HTMLAnchorElement.prototype, 'protocol').get;
    const preventDefault = Event.prototype.preventDefault;
    const stopImmediatePropagation = Event.prototype.stopImmediatePropagation;
    const ElementType = Element;
    const HTMLAnchorElementType = HTMLAnchorElement;
    const taken = new Set(['http:', 'https:', 'mailto:', 'tel:']);
    const has = Set.prototype.has;

    window.addEventListener('click', (event) => {
        if (!event.ctrlKey && !event.shiftKey) return;
        const target = event.target;
        if (!(target instanceof ElementType)) return;
        const anchor = closest.call(target, 'a[href]');
        if (!(anchor instanceof HTMLAnchorElementType)) return;
        if (!has.call(taken, protocolOf.call(anchor))) return;
        preventDefault.call(event);
        stopImmediatePropagation.call(event);
    }, true);
})();
