#include "simhost/x_display.h"

#include <X11/Xlib.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "simhost/host_files.h"

namespace simhost {

DisplayProbe::DisplayProbe() {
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

DisplayProbe::~DisplayProbe() {
    if (display_ != nullptr) XCloseDisplay(static_cast<Display*>(display_));
}

}  // namespace simhost
