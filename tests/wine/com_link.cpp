// The emulator has made the line raw; the terminal is not opened here, since
// the emulator takes the first close of its line for the updater's end.
#include "com_link.h"

#include "wine_setup.h"

#include <stdexcept>
#include <unistd.h>

namespace wine_e2e {

namespace {

// COM9 is never linked and stands for a port that does not exist.
int nextComNumber = 20;

}  // namespace

ComLink::ComLink(const std::string& terminal) {
    const int number = nextComNumber++;
    name_ = "COM" + std::to_string(number);
    // Wine takes the lower-case name in dosdevices for the port.
    link_ = dosDevices() + "/com" + std::to_string(number);
    unlink(link_.c_str());
    if (symlink(("/dev/" + terminal).c_str(), link_.c_str()) != 0) throw std::runtime_error("cannot link " + link_);
}

ComLink::~ComLink() { unlink(link_.c_str()); }

}  // namespace wine_e2e
