/*
 * Hands the command line to runConnected when wantsConnect accepts it, otherwise to runProgram.
 */
#include "ConnectedProgram.h"
#include "Program.h"

int main(int argc, char** argv) {
    if (wantsConnect(argc, argv))
        return runConnected(argc, argv);
    return runProgram(argc, argv);
}
