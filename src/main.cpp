/*
 * Program entry: hands everything to pennon::run, which never returns.
 */
#include "lib.h"

int main() { pennon::run(); }
