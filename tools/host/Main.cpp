/*
 * Hands the command line to Host::run and returns its exit status.
 */
#include "platform/os/Process.h"
#include "tools/host/Commands.h"

#include <iostream>

int main(int argc, char** argv) {
    return Host::run(Fendrel::programArguments(argc, argv), std::cout, std::cerr);
}
