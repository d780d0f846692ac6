// The page side of the native bridge. The host injects it only into top-frame
// documents that may call plug-ins, before any page script runs, with the token
// placeholder below replaced by a random text made for this one document. Only
// this closure knows it: a frame of another origin can reach the message
// handler, but not the token, so the host can tell its calls apart.
(function () {
    "use strict";

    var token = "__FENDARO_BRIDGE_TOKEN__";
    // Page scripts run later and may replace globals, prototypes and the
    // handler's postMessage: whatever sees the token is taken now.
    var bind = Function.prototype.bind;
    var handlers = window.webkit && window.webkit.messageHandlers;
    var channel = handlers && handlers.fendaro;
    var send = channel ? bind.call(channel.postMessage, channel) : null;
    var stringify = JSON.stringify;
    var isArray = Array.isArray;
    var hasOwn = Object.prototype.hasOwnProperty;
    var defineProperty = Object.defineProperty;
    var EventType = window.Event;
    var pending = new Map();
    var lastCallbackNumber = 0;

    function exec(service, action, args, onSuccess, onError) {
        if (args === undefined || args === null) {
            args = [];
        }
        if (!isArray(args)) {
            throw new TypeError("fendaro.exec: the arguments must be an array");
        }
        if (!send) {
            throw new Error("fendaro.exec: no native bridge in this page");
        }
        lastCallbackNumber += 1;
        var callbackId = String(service) + lastCallbackNumber;
        var call = stringify([callbackId, service, action, args]);
        if (typeof onSuccess === "function" || typeof onError === "function") {
            pending.set(callbackId, { success: onSuccess, error: onError });
        }
        // One text, the token first: a text crosses to the host faster than an object.
        send(token + call);
    }

    function nativeCallback(callbackId, status, message, keepCallback) {
        var callbacks = pending.get(callbackId);
        if (!callbacks) {
            return;
        }
        // Retire the identifier first: a callback that throws or calls again
        // must not leave it answerable.
        if (!keepCallback) {
            pending.delete(callbackId);
        }
        var callback = status === 1 ? callbacks.success : callbacks.error;
        if (typeof callback !== "function") {
            return;
        }
        if (message === null || message === undefined) {
            callback();
        } else {
            callback(message);
        }
    }

    function fireWindowEvent(name, data) {
        var event = new EventType(String(name));
        if (data !== null && typeof data === "object") {
            for (var key in data) {
                if (hasOwn.call(data, key)) {
                    copyField(event, key, data[key]);
                }
            }
        }
        window.dispatchEvent(event);
    }

    // Fields that an Event itself owns (isTrusted) cannot be replaced; skip them.
    function copyField(event, key, value) {
        try {
            defineProperty(event, key, { value: value, enumerable: true });
        } catch (ignored) {
            return;
        }
    }

    // The host brings its keyboard up while an editable element of the page
    // holds the focus, as a phone does; only the injected script can say so.
    var textInputTypes = { text: true, search: true, url: true, tel: true, email: true, password: true,
        number: true, date: true, "datetime-local": true, month: true, time: true, week: true };

    function isEditable(element) {
        if (!element || element.nodeType !== 1) {
            return false;
        }
        if (element.isContentEditable) {
            return true;
        }
        var name = element.localName;
        if (name !== "input" && name !== "textarea") {
            return false;
        }
        if (element.disabled || element.readOnly) {
            return false;
        }
        return name === "textarea" || hasOwn.call(textInputTypes, element.type);
    }

    function postEditing(editing) {
        if (send) {
            send(token + (editing ? '{"editing":true}' : '{"editing":false}'));
        }
    }

    // Frames whose document this page may script (its own origin) are
    // watched as the page itself is; the browser answers no document for a
    // frame of another origin, so its fields bring nothing.
    var addListener = EventTarget.prototype.addEventListener;
    var later = bind.call(window.setTimeout, window);
    var watchedTargets = new window.WeakSet();
    var isWatched = bind.call(watchedTargets.has, watchedTargets);
    var markWatched = bind.call(watchedTargets.add, watchedTargets);

    function isFrame(element) {
        return !!element && (element.localName === "iframe" || element.localName === "frame");
    }

    function ownOriginWindowOf(frame) {
        var inner = frame.contentDocument;
        return inner ? inner.defaultView : null;
    }

    // The element holding the focus, followed into frames of the page's origin
    // (watched from now on); null inside a frame of another origin.
    function focusedElement() {
        var element = document.activeElement;
        while (isFrame(element)) {
            var inner = ownOriginWindowOf(element);
            if (!inner) {
                return null;
            }
            watchFocus(inner);
            element = inner.document.activeElement;
        }
        return element;
    }

    // An element stays shown while it and every frame around it are in their documents.
    function isShown(element) {
        while (element && element.isConnected) {
            var view = element.ownerDocument.defaultView;
            if (view === window) {
                return true;
            }
            element = view ? view.frameElement : null;
        }
        return false;
    }

    // A focused element taken out of the page, or in a frame taken out, sends
    // no focusout: while an editable element holds the focus, removals are
    // watched for it in its document and in those of the frames around it.
    var focusedEditable = null;
    var removalWatch = new window.MutationObserver(function () {
        if (focusedEditable && !isShown(focusedEditable)) {
            stopEditing();
        }
    });
    var watchRemovals = bind.call(removalWatch.observe, removalWatch);
    var unwatchRemovals = bind.call(removalWatch.disconnect, removalWatch);

    function watchRemovalsAround(element) {
        unwatchRemovals();
        while (element) {
            var owner = element.ownerDocument;
            watchRemovals(owner, { childList: true, subtree: true });
            var view = owner.defaultView;
            element = owner === document || !view ? null : view.frameElement;
        }
    }

    function startEditing(element) {
        watchRemovalsAround(element);
        focusedEditable = element;
        postEditing(true);
    }

    function stopEditing() {
        focusedEditable = null;
        unwatchRemovals();
        postEditing(false);
    }

    // Once the focus has settled: a move between documents takes it from one
    // before giving it to the other.
    function followFocus() {
        var element = focusedElement();
        if (isEditable(element)) {
            if (element !== focusedEditable) {
                startEditing(element);
            }
        } else if (focusedEditable) {
            stopEditing();
        }
    }

    // Capturing on the window runs before any listener of the page's own.
    function watchFocus(view) {
        if (!isWatched(view)) {
            markWatched(view);
            addListener.call(view, "focusin", function (event) {
                if (isEditable(event.target)) {
                    startEditing(event.target);
                }
            }, true);
            // Moving from one editable element to another keeps the keyboard up.
            addListener.call(view, "focusout", function (event) {
                if (event.target === focusedEditable && !isEditable(event.relatedTarget)) {
                    later(followFocus, 0);
                }
            }, true);
            // The focus going into a frame blurs the window that had it.
            addListener.call(view, "blur", function (event) {
                if (event.target === view) {
                    later(followFocus, 0);
                }
            }, true);
        }
        watchFrameLoads(view.document);
    }

    // A frame's new document: watched when it is of the page's origin; a
    // field of the one it replaced no longer holds the focus. A frame's load
    // reaches its document, never the window.
    function watchFrameLoads(page) {
        if (isWatched(page)) {
            return;
        }
        markWatched(page);
        addListener.call(page, "load", function (event) {
            if (isFrame(event.target)) {
                var inner = ownOriginWindowOf(event.target);
                if (inner) {
                    watchFocus(inner);
                }
                later(followFocus, 0);
            }
        }, true);
    }

    watchFocus(window);

    var fendaro = Object.freeze({
        exec: exec,
        nativeCallback: nativeCallback,
        fireWindowEvent: fireWindowEvent,
        keyboard: { isVisible: false }
    });
    defineProperty(window, "fendaro", { value: fendaro, enumerable: true, writable: false, configurable: false });
})();
