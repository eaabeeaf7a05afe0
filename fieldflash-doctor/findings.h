// From facts to findings: what the gathered facts mean for the technician,
// one line each, in plain words with what to do. Pure: no input or output,
// so every finding is tested from a record of facts.
#pragma once

#include "port_facts.h"

#include <string>
#include <vector>

enum class Verdict {
    fine,    // nothing to do
    advice,  // the port works, but better so
    blocks,  // the port cannot be used until this is fixed
};

struct Finding {
    Verdict verdict;
    std::string text;
};

// The findings in the order a technician works through them: the device,
// the permission, who holds it, what else probes it, its speed, its line.
std::vector<Finding> findingsFor(const PortFacts& facts);
// Whether any finding keeps the port from being used.
bool anyBlocks(const std::vector<Finding>& findings);
// The last line: usable or not.
std::string verdictLine(const PortFacts& facts, const std::vector<Finding>& findings);
// The mark that begins a finding's line.
const char* verdictMark(Verdict verdict);
