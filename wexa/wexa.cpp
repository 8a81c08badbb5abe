/*
 * Passes the program's arguments to local_main and returns its result.
 */
#include "wexa/CommandLine.h"

int main(int argc, char** argv) {
    return local_main(argc, argv);
}
