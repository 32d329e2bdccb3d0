/*
 * Program entry: passes the command line to runProgram and returns its exit code.
 */
#include "ui/app/startup.h"

int main(int argc, char** argv) {
    return korekta::app::runProgram(argc, argv);
}
