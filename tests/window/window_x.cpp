// The real window test's hands and eyes on the X server, beside xdotool:
//   sw-window-x shot OUT.png            the whole screen as a PNG
//   sw-window-x close WINDOW            what a close box does: WM_DELETE_WINDOW
//   sw-window-x find IN.png R G B       "count x0 y0 x1 y1" of the pixels of
//                                       that colour (their bounding box)
//   sw-window-x pixel IN.png X Y        "R G B" of one pixel
//   sw-window-x records FILE            a records file read whole: its 40
//                                       entries as "SCORE NAME" lines
//   sw-window-x records-name            the records file's name
#include "platform/png_io.h"
#include "records/ladder.h"
#include "tools/soak/invariants.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

// Returns the exit code 1 so that callers can report and leave in one statement. The message goes
// to stderr, which keeps stdout for results that a script reads.
int fail(const std::string& why) {
    std::fprintf(stderr, "sw-window-x: %s\n", why.c_str());
    return 1;
}

// Copies the root window, so the picture holds whatever is on the screen at that moment and not
// one window's contents. A null display name makes Xlib take the display from the DISPLAY
// environment variable.
int shot(const char* out) {
    Display* d = XOpenDisplay(nullptr);
    if (!d) return fail("no display");
    Window root = DefaultRootWindow(d);
    XWindowAttributes a;
    XGetWindowAttributes(d, root, &a);
    XImage* img = XGetImage(d, root, 0, 0, static_cast<unsigned>(a.width), static_cast<unsigned>(a.height), AllPlanes,
                            ZPixmap);
    if (!img) return fail("cannot read the screen");
    sw::Image png;
    png.width = a.width, png.height = a.height;
    png.rgba.resize(static_cast<size_t>(a.width) * static_cast<size_t>(a.height) * 4);
    // Scales one colour channel to 0..255 whatever its width in the pixel. With mask 0xF800 the
    // shift is 11 and max is 31, so a stored 31 gives 255 and a stored 15 gives 15 * 255 / 31 =
    // 123.
    auto channel = [](unsigned long pixel, unsigned long mask) {
        // An empty mask has no set bit, so the search for the lowest one below would not end.
        if (!mask) return 0ul;
        int shift = 0;
        while (!((mask >> shift) & 1)) ++shift;
        unsigned long v = (pixel & mask) >> shift, max = mask >> shift;
        return v * 255 / max;
    };
    for (int y = 0; y < a.height; ++y)
        for (int x = 0; x < a.width; ++x) {
            unsigned long p = XGetPixel(img, x, y);
            uint8_t* o =
                &png.rgba[(static_cast<size_t>(y) * static_cast<size_t>(a.width) + static_cast<size_t>(x)) * 4];
            o[0] = static_cast<uint8_t>(channel(p, img->red_mask));
            o[1] = static_cast<uint8_t>(channel(p, img->green_mask));
            o[2] = static_cast<uint8_t>(channel(p, img->blue_mask));
            // The masks describe only red, green and blue, so alpha is set here to fully opaque.
            o[3] = 255;
        }
    // The channel masks are read from img, so it can be freed only after the loop has finished.
    XDestroyImage(img);
    XCloseDisplay(d);
    return sw::encodePng(out, png) ? 0 : fail(std::string("cannot write ") + out);
}

// Asks the window to close by sending it a client message, so the program can run its own
// shutdown. A result of 0 means that the request was sent, not that the window has gone.
int closeWindow(const char* id) {
    Display* d = XOpenDisplay(nullptr);
    if (!d) return fail("no display");
    // Base 0 accepts the window's id in decimal as well as in hexadecimal with a 0x prefix.
    Window w = static_cast<Window>(std::strtoul(id, nullptr, 0));
    XEvent e{};
    e.xclient.type = ClientMessage;
    e.xclient.window = w;
    e.xclient.message_type = XInternAtom(d, "WM_PROTOCOLS", False);
    // Format 32 says that the data is to be read as the long values in data.l, where the protocol
    // atom and the timestamp go.
    e.xclient.format = 32;
    e.xclient.data.l[0] = static_cast<long>(XInternAtom(d, "WM_DELETE_WINDOW", False));
    e.xclient.data.l[1] = CurrentTime;
    // With an empty event mask the X server delivers the event to the client that created the
    // window, whatever events that client has selected.
    XSendEvent(d, w, False, NoEventMask, &e);
    // Xlib buffers requests. This flushes them and waits until the server has handled them before
    // the connection is closed.
    XSync(d, False);
    XCloseDisplay(d);
    return 0;
}

// Prints the count and the inclusive corners of the bounding box. No match is still a success: for
// an 800 x 600 picture it prints "0 800 600 -1 -1", so callers must look at the count before using
// the box.
int find(const char* in, int r, int g, int b) {
    sw::Image img = sw::decodePng(in);
    if (img.empty()) return fail(std::string("cannot read ") + in);
    long count = 0;
    // The minimums start beyond the far edges and the maximums below zero, so the first match sets
    // all four; a single hit at (7, 3) gives 7 3 7 3.
    int x0 = img.width, y0 = img.height, x1 = -1, y1 = -1;
    for (int y = 0; y < img.height; ++y)
        for (int x = 0; x < img.width; ++x) {
            const uint8_t* p =
                &img.rgba[(static_cast<size_t>(y) * static_cast<size_t>(img.width) + static_cast<size_t>(x)) * 4];
            // The match is exact and ignores alpha. A component outside 0..255 matches nothing.
            if (p[0] != r || p[1] != g || p[2] != b) continue;
            ++count;
            if (x < x0) x0 = x;
            if (y < y0) y0 = y;
            if (x > x1) x1 = x;
            if (y > y1) y1 = y;
        }
    std::printf("%ld %d %d %d %d\n", count, x0, y0, x1, y1);
    return 0;
}

int pixel(const char* in, int x, int y) {
    sw::Image img = sw::decodePng(in);
    // An unreadable file and a position outside the picture give the same message. The bounds have
    // to be checked before the index is computed.
    if (img.empty() || x < 0 || y < 0 || x >= img.width || y >= img.height) return fail("no such pixel");
    const uint8_t* p =
        &img.rgba[(static_cast<size_t>(y) * static_cast<size_t>(img.width) + static_cast<size_t>(x)) * 4];
    std::printf("%d %d %d\n", p[0], p[1], p[2]);
    return 0;
}

int records(const char* in) {
    std::ifstream f(in, std::ios::binary);
    if (!f) return fail(std::string("cannot read ") + in);
    // Read in binary mode and to the end, so the decoder judges the file's exact bytes, including
    // its length.
    const std::string bytes{std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()};
    std::vector<sw::RecordsEntry> entries;
    std::string why;
    // Nothing is printed until the whole file has decoded, so a bad file leaves stdout empty and
    // its reason on stderr.
    if (!sw::decodeRecords(bytes, entries, why)) return fail(std::string(in) + ": " + why);
    for (const sw::RecordsEntry& e : entries) std::printf("%d %s\n", e.score, e.name.c_str());
    return 0;
}

} // namespace

// Each command needs its exact number of arguments. A wrong count falls through to the usage text
// and exit code 1, just like an unknown command.
int main(int argc, char** argv) {
    std::string cmd = argc > 1 ? argv[1] : "";
    if (cmd == "shot" && argc == 3) return shot(argv[2]);
    if (cmd == "close" && argc == 3) return closeWindow(argv[2]);
    if (cmd == "find" && argc == 6) return find(argv[2], std::atoi(argv[3]), std::atoi(argv[4]), std::atoi(argv[5]));
    if (cmd == "pixel" && argc == 5) return pixel(argv[2], std::atoi(argv[3]), std::atoi(argv[4]));
    if (cmd == "records" && argc == 3) return records(argv[2]);
    // puts returns a negative value on failure, so the comparison gives exit code 0 when the name
    // was written and 1 when it was not.
    if (cmd == "records-name" && argc == 2) return std::puts(sw::recordsFileName) < 0;
    return fail(
        "usage: shot OUT.png | close WINDOW | find IN.png R G B | pixel IN.png X Y | records FILE | records-name");
}
