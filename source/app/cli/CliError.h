// A command line that cannot be carried out as written; reported with the usage hint.
#pragma once

#include <stdexcept>
#include <string>

class ECliUsage : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};
