// Key-to-echo latency of big5vga-term in its window, measured from outside
// as a person meets it: a key pressed through XTest (as a keyboard would),
// and the window's pixels read back until the echo shows.
//
//   big5vga-term-latency [--presses N] [--name PREFIX] [--each]
//
// The window (the first whose name begins with PREFIX, "big5vga-term"
// by default) runs, at scale 1, a command that echoes at the top left with
// the cursor hidden: `sh -c 'printf "\033[?25l"; exec cat'` in a
// pseudo-terminal, whose line discipline echoes a key at once and erases
// it for Backspace. The presses alternate a and Backspace, each after a
// pause of 20-60 ms, so that they fall at every phase of the terminal's
// frame. Prints the median, the 99th percentile and the worst, in
// milliseconds (with --each, every press's time too);
// exit status 1 when the window is not found or an echo never comes.

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>
#include <dlfcn.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// XTest from libXtst, loaded as xdotool's: no development package needed.
using FakeKey = int (*)(Display*, unsigned int, int, unsigned long);

Window find_window(Display* display, Window under, const std::string& prefix)
{
    Window root = 0, parent = 0;
    Window* children = nullptr;
    unsigned int count = 0;
    if (!XQueryTree(display, under, &root, &parent, &children, &count))
        return 0;
    Window found = 0;
    for (unsigned int i = 0; i < count && found == 0; ++i) {
        char* name = nullptr;
        if (XFetchName(display, children[i], &name) && name) {
            if (std::strncmp(name, prefix.c_str(), prefix.size()) == 0)
                found = children[i];
            XFree(name);
        }
        if (found == 0)
            found = find_window(display, children[i], prefix);
    }
    if (children)
        XFree(children);
    return found;
}

// Whether the top left cell (8 by 16 pixels) shows anything but its
// black background.
bool cell_drawn(Display* display, Window window)
{
    XImage* image = XGetImage(display, window, 0, 0, 8, 16, AllPlanes, ZPixmap);
    if (!image)
        return false;
    bool drawn = false;
    for (int y = 0; y < 16 && !drawn; ++y)
        for (int x = 0; x < 8 && !drawn; ++x)
            drawn = (XGetPixel(image, x, y) & 0xFFFFFF) != 0;
    XDestroyImage(image);
    return drawn;
}

// Presses and releases key; the time until the cell is drawn (or blank
// again) as wanted, or a negative time after two seconds without it.
double press(Display* display, Window window, FakeKey fake_key, KeyCode key, bool wanted)
{
    const Clock::time_point start = Clock::now();
    fake_key(display, key, True, 0);
    fake_key(display, key, False, 0);
    XFlush(display);
    for (;;) {
        const bool drawn = cell_drawn(display, window);
        const double ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
        if (drawn == wanted)
            return ms;
        if (ms > 2000)
            return -1;
        // A short rest between reads, so that the server is not kept from
        // the terminal's requests by this client's.
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
}

double percentile(std::vector<double> values, double p)
{
    std::sort(values.begin(), values.end());
    const std::size_t at =
        std::min(values.size() - 1, static_cast<std::size_t>(p * static_cast<double>(values.size())));
    return values[at];
}

} // namespace

int main(int argc, char** argv)
{
    int presses = 400;
    std::string prefix = "big5vga-term";
    bool each = false;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--presses" && i + 1 < argc) {
            presses = std::max(2, std::atoi(argv[++i]));
        } else if (arg == "--name" && i + 1 < argc) {
            prefix = argv[++i];
        } else if (arg == "--each") {
            each = true;
        } else {
            std::fprintf(stderr, "usage: big5vga-term-latency [--presses N] [--name PREFIX] [--each]\n");
            return 2;
        }
    }
    Display* display = XOpenDisplay(nullptr);
    if (!display) {
        std::fprintf(stderr, "big5vga-term-latency: cannot open the display\n");
        return 1;
    }
    void* xtst = dlopen("libXtst.so.6", RTLD_NOW);
    const auto fake_key = xtst ? reinterpret_cast<FakeKey>(dlsym(xtst, "XTestFakeKeyEvent")) : nullptr;
    if (!fake_key) {
        std::fprintf(stderr, "big5vga-term-latency: no XTest (libXtst.so.6)\n");
        return 1;
    }
    Window window = 0;
    for (int tries = 0; tries < 200 && window == 0; ++tries) {
        window = find_window(display, DefaultRootWindow(display), prefix);
        if (window == 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    if (window == 0) {
        std::fprintf(stderr, "big5vga-term-latency: no window named %s...\n", prefix.c_str());
        return 1;
    }
    XSetInputFocus(display, window, RevertToPointerRoot, CurrentTime);
    XSync(display, False);
    std::this_thread::sleep_for(std::chrono::milliseconds(500));

    const KeyCode letter = XKeysymToKeycode(display, XK_a);
    const KeyCode erase = XKeysymToKeycode(display, XK_BackSpace);
    std::mt19937 random(1);
    std::uniform_int_distribution<int> pause(20, 60);
    std::vector<double> times;
    for (int i = 0; i < presses; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(pause(random)));
        const bool typed = i % 2 == 0;
        const double ms = press(display, window, fake_key, typed ? letter : erase, typed);
        if (ms < 0) {
            std::fprintf(stderr, "big5vga-term-latency: press %d (%s) never echoed\n", i + 1,
                         typed ? "a" : "Backspace");
            return 1;
        }
        times.push_back(ms);
        if (each)
            std::printf("%d %s %.2f\n", i + 1, typed ? "a" : "Backspace", ms);
    }
    const long late = std::count_if(times.begin(), times.end(), [](double ms) { return ms > 5; });
    std::printf("key-to-echo over %d presses: median %.2f ms, 99th percentile %.2f ms, worst %.2f ms, %ld over 5 ms\n",
                presses, percentile(times, 0.5), percentile(times, 0.99), percentile(times, 1.0), late);
    XCloseDisplay(display);
    return 0;
}
