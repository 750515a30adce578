/*
 * Runs RunStandin on the arguments after the program name and returns its exit status.
 */
#include <iostream>

#include "tools/standin-run/StandinRun.h"

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    return vantrel::RunStandin(args, std::cout, std::cerr);
}
