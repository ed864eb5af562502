// A selection taken from X as ICCCM describes it: ConvertSelection asks
// its owner to put the text in a property of a window of ours, and a
// SelectionNotify says it is there. A large text comes in pieces: the
// property first holds the type INCR (and the least size), deleting it
// asks for the first piece, each piece is another NewValue of the property
// and is deleted to ask for the next, and an empty one ends the text.

#include "platform/window/xselection.hpp"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <dlfcn.h>
#include <poll.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <string>

namespace platform {
namespace {

using Clock = std::chrono::steady_clock;

// How long the owner may take over each step before the reading stops.
constexpr std::chrono::milliseconds step_limit{2000};
// A property is read this many 32-bit units at a time.
constexpr long read_units = 1 << 18;

#define BIG5VGA_XLIB_FUNCTIONS(X)                                                                                      \
    X(XCloseDisplay)                                                                                                   \
    X(XConvertSelection)                                                                                               \
    X(XCreateSimpleWindow)                                                                                             \
    X(XDefaultRootWindow)                                                                                              \
    X(XDeleteProperty)                                                                                                 \
    X(XDestroyWindow)                                                                                                  \
    X(XFlush)                                                                                                          \
    X(XFree)                                                                                                           \
    X(XGetSelectionOwner)                                                                                              \
    X(XGetWindowProperty)                                                                                              \
    X(XInternAtom)                                                                                                     \
    X(XNextEvent)                                                                                                      \
    X(XOpenDisplay)                                                                                                    \
    X(XPending)                                                                                                        \
    X(XSelectInput)                                                                                                    \
    X(XSetErrorHandler)

struct Xlib {
#define BIG5VGA_XLIB_POINTER(name) decltype(&::name) name = nullptr;
    BIG5VGA_XLIB_FUNCTIONS(BIG5VGA_XLIB_POINTER)
#undef BIG5VGA_XLIB_POINTER
};

// Xlib's functions, from the library SDL has loaded (or loads); nullptr
// when it cannot be had.
const Xlib* xlib()
{
    static const Xlib loaded = [] {
        Xlib x;
        // Never closed: SDL holds it for the process's life.
        void* library = dlopen("libX11.so.6", RTLD_NOW | RTLD_LOCAL);
        if (!library)
            return x;
#define BIG5VGA_XLIB_LOAD(name) x.name = reinterpret_cast<decltype(x.name)>(dlsym(library, #name));
        BIG5VGA_XLIB_FUNCTIONS(BIG5VGA_XLIB_LOAD)
#undef BIG5VGA_XLIB_LOAD
        return x;
    }();
#define BIG5VGA_XLIB_CHECK(name) loaded.name != nullptr&&
    const bool whole = BIG5VGA_XLIB_FUNCTIONS(BIG5VGA_XLIB_CHECK) true;
#undef BIG5VGA_XLIB_CHECK
    return whole ? &loaded : nullptr;
}

// Errors on the reading's own connection (an owner's window gone in the
// middle) are its own business; the handler Xlib calls is the process's,
// so any other display's errors go to the one that was there before.
::Display* reading_display = nullptr;
XErrorHandler earlier_handler = nullptr;

int on_error(::Display* display, XErrorEvent* event)
{
    if (display == reading_display)
        return 0;
    return earlier_handler ? earlier_handler(display, event) : 0;
}

// One reading: its connection, the window the owner writes to, and the
// property it writes.
class Reading {
public:
    Reading(const Xlib& x, ::Display* display) : x_(x), display_(display)
    {
        reading_display = display_;
        earlier_handler = x_.XSetErrorHandler(on_error);
        window_ = x_.XCreateSimpleWindow(display_, x_.XDefaultRootWindow(display_), 0, 0, 1, 1, 0, 0, 0);
        x_.XSelectInput(display_, window_, PropertyChangeMask);
        property_ = x_.XInternAtom(display_, "big5vga-selection", False);
        incr_ = x_.XInternAtom(display_, "INCR", False);
    }
    ~Reading()
    {
        x_.XDestroyWindow(display_, window_);
        x_.XCloseDisplay(display_);
        x_.XSetErrorHandler(earlier_handler);
        reading_display = nullptr;
    }
    Reading(const Reading&) = delete;
    Reading& operator=(const Reading&) = delete;

    SelectionText take(Atom selection, std::size_t limit)
    {
        SelectionText got;
        const Atom utf8 = x_.XInternAtom(display_, "UTF8_STRING", False);
        Atom type = None;
        // Owners that have no UTF-8 form give Latin-1 (STRING).
        for (const Atom target : {utf8, static_cast<Atom>(XA_STRING)}) {
            x_.XConvertSelection(display_, selection, target, property_, window_, CurrentTime);
            XEvent event;
            if (!next_event([&](const XEvent& e) { return e.type == SelectionNotify; }, &event)) {
                got.error = "the selection's owner did not answer";
                return got;
            }
            if (event.xselection.property == None)
                continue;
            type = property_type();
            break;
        }
        if (type == None)
            return got;
        std::string bytes;
        if (type == incr_) {
            if (!take_pieces(limit, &bytes, &got))
                return got;
        } else if (!take_property(limit, &bytes, &got)) {
            return got;
        }
        if (type == XA_STRING)
            got.text = latin1_to_utf8(bytes);
        else
            got.text = std::move(bytes);
        return got;
    }

private:
    // Waits for an event of the reading's window that wanted says is the
    // one, for at most step_limit; false when none came.
    template <typename Wanted> bool next_event(Wanted wanted, XEvent* event)
    {
        x_.XFlush(display_);
        const Clock::time_point until = Clock::now() + step_limit;
        for (;;) {
            while (x_.XPending(display_) > 0) {
                x_.XNextEvent(display_, event);
                if (wanted(*event))
                    return true;
            }
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - Clock::now()).count();
            if (left <= 0)
                return false;
            pollfd p{ConnectionNumber(display_), POLLIN, 0};
            if (poll(&p, 1, static_cast<int>(left)) < 0 && errno != EINTR)
                return false;
            if (p.revents & (POLLHUP | POLLERR | POLLNVAL))
                return false;
        }
    }

    Atom property_type()
    {
        Atom type = None;
        int format = 0;
        unsigned long count = 0, after = 0;
        unsigned char* data = nullptr;
        if (x_.XGetWindowProperty(display_, window_, property_, 0, 0, False, AnyPropertyType, &type, &format, &count,
                                  &after, &data) != Success)
            return None;
        if (data)
            x_.XFree(data);
        return type;
    }

    // Appends the property's bytes to *bytes and deletes it; false, with
    // got->too_large, once *bytes would pass limit.
    bool take_property(std::size_t limit, std::string* bytes, SelectionText* got)
    {
        long offset = 0;
        for (;;) {
            Atom type = None;
            int format = 0;
            unsigned long count = 0, after = 0;
            unsigned char* data = nullptr;
            if (x_.XGetWindowProperty(display_, window_, property_, offset, read_units, False, AnyPropertyType, &type,
                                      &format, &count, &after, &data) != Success)
                break;
            if (format != 8 && count != 0) {
                // Text comes in bytes; anything else is not text.
                if (data)
                    x_.XFree(data);
                bytes->clear();
                break;
            }
            const std::size_t size = count;
            if (bytes->size() + size + after > limit) {
                if (data)
                    x_.XFree(data);
                got->too_large = true;
                got->size = bytes->size() + size + after;
                x_.XDeleteProperty(display_, window_, property_);
                return false;
            }
            if (data) {
                bytes->append(reinterpret_cast<const char*>(data), size);
                x_.XFree(data);
            }
            if (after == 0 || size == 0)
                break;
            offset += static_cast<long>(size / 4);
        }
        x_.XDeleteProperty(display_, window_, property_);
        return true;
    }

    // An INCR transfer, piece by piece.
    bool take_pieces(std::size_t limit, std::string* bytes, SelectionText* got)
    {
        // The INCR property holds the least size the whole text has.
        Atom type = None;
        int format = 0;
        unsigned long count = 0, after = 0;
        unsigned char* data = nullptr;
        std::uint64_t least = 0;
        if (x_.XGetWindowProperty(display_, window_, property_, 0, 1, False, incr_, &type, &format, &count, &after,
                                  &data) == Success &&
            data) {
            if (format == 32 && count == 1)
                least = *reinterpret_cast<const unsigned long*>(data);
            x_.XFree(data);
        }
        if (least > limit) {
            // The owner is left to time out: deleting the property would
            // ask it for the first piece.
            got->too_large = true;
            got->size = least;
            return false;
        }
        x_.XDeleteProperty(display_, window_, property_);
        for (;;) {
            XEvent event;
            const bool came = next_event(
                [&](const XEvent& e) {
                    return e.type == PropertyNotify && e.xproperty.atom == property_ &&
                           e.xproperty.state == PropertyNewValue;
                },
                &event);
            if (!came) {
                got->error = "the selection's owner stopped sending";
                return false;
            }
            const std::size_t before = bytes->size();
            if (!take_property(limit, bytes, got)) {
                // Its size so far, and the pieces it would still send.
                got->size = std::max<std::uint64_t>(got->size, least);
                return false;
            }
            if (bytes->size() == before)
                return true;
        }
    }

    static std::string latin1_to_utf8(const std::string& bytes)
    {
        std::string text;
        for (const char c : bytes) {
            const auto u = static_cast<unsigned char>(c);
            if (u < 0x80) {
                text.push_back(c);
            } else {
                text.push_back(static_cast<char>(0xC0 | (u >> 6)));
                text.push_back(static_cast<char>(0x80 | (u & 0x3F)));
            }
        }
        return text;
    }

    const Xlib& x_;
    ::Display* display_;
    Window window_ = None;
    Atom property_ = None;
    Atom incr_ = None;
};

} // namespace

std::optional<SelectionText> read_x_selection(const char* selection, unsigned long ours, std::size_t limit)
{
    const Xlib* x = xlib();
    if (!x)
        return std::nullopt;
    ::Display* display = x->XOpenDisplay(nullptr);
    if (!display)
        return std::nullopt;
    const Atom name = x->XInternAtom(display, selection, False);
    const Window owner = x->XGetSelectionOwner(display, name);
    // SDL owns selections through a window of its own beside the one it
    // shows. The server gives each connection the ids of one base, the
    // bits outside the mask it hands every connection (which Xlib keeps
    // in the field its public header calls private4, resource_mask in
    // its own): any window of SDL's connection shares the base of ours.
    const XID mask = reinterpret_cast<_XPrivDisplay>(display)->private4;
    if (owner != None && (owner & ~mask) == (ours & ~mask)) {
        x->XCloseDisplay(display);
        return std::nullopt;
    }
    if (owner == None) {
        x->XCloseDisplay(display);
        return SelectionText{};
    }
    Reading reading(*x, display);
    return reading.take(name, limit);
}

} // namespace platform
