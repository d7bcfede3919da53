#include "check_command.hpp"

namespace zoq::app {
int runCheck(const CheckOptions&, std::FILE*, std::FILE*) { return 0; }
} // namespace zoq::app
