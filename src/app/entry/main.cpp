/*
 * Hands the raw command line to run_program and exits with its code.
 */
#include "app/run_program.h"

int main(int argc, char** argv) { return quorvane::run_program(argc, argv); }
