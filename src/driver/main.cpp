/*
 * Passes the command line to qor::run and returns its result as exit status.
 */
#include "driver/driver.hpp"

int main(int argc, char** argv) { return qor::run(argc, argv); }
