/*
 * Hands the command line to RunKolbrix and returns its result as the exit code.
 */
#include "app/Startup.h"

int main(int argc, char** argv) { return kolbrix::app::RunKolbrix(argc, argv); }
