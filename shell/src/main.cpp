/*
 * Hands control to the shell and returns its status to the system.
 */
#include "shell.h"

int main() { return tessarine::runShell(); }
