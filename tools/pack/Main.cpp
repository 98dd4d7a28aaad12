/*
 * Passes the command line to Pack::run and returns its exit code.
 */
#include "platform/os/Process.h"
#include "tools/pack/Commands.h"

#include <iostream>

int main(int argc, char** argv) {
    return Pack::run(Fendrel::programArguments(argc, argv), std::cout, std::cerr);
}
