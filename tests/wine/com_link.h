// A module emulator's pseudo-terminal linked into the Wine prefix as a COM
// port, for as long as the link lives. Each link takes a new COM number, so
// no link of an earlier case is reused.
#pragma once

#include <string>

namespace wine_e2e {

class ComLink {
public:
    // `terminal` as the emulator prints it, e.g. "pts/5".
    explicit ComLink(const std::string& terminal);
    ~ComLink();
    ComLink(const ComLink&) = delete;
    ComLink& operator=(const ComLink&) = delete;
    const std::string& name() const { return name_; }  // e.g. "COM20"

private:
    std::string name_;
    std::string link_;
};

}  // namespace wine_e2e
