#include "simhost/x_display.h"

#include <X11/Xlib.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "simhost/host_files.h"

namespace simhost {
namespace {

class DisplayProbe {
public:
    DisplayProbe() {
        const char* name = std::getenv("DISPLAY");
        if (name == nullptr || *name == '\0') {
            std::fputs("simhost: the effect's engine needs an X display, and DISPLAY is not set\n", stderr);
            return;
        }
        display_ = XOpenDisplay(name);
        if (display_ == nullptr)
            std::fprintf(stderr, "simhost: the effect's engine needs an X display, and \"%s\" cannot be opened\n",
                         echo(name).c_str());
    }
    ~DisplayProbe() {
        if (display_ != nullptr) XCloseDisplay(display_);
    }
    DisplayProbe(const DisplayProbe&) = delete;
    DisplayProbe& operator=(const DisplayProbe&) = delete;

private:
    Display* display_ = nullptr;
};

}  // namespace

CallResult global_setup_on_display(Host& host) {
    const DisplayProbe display;
    return host.call(PF_Cmd_GLOBAL_SETUP);
}

}  // namespace simhost
