/*
 * Passes the arguments to runCommand, whose result becomes the exit status.
 */
#include "command_line.hpp"

int main(int argc, char** argv) { return zoq::app::runCommand(argc, argv); }
