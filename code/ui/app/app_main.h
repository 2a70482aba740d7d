#pragma once

// Entry of the program: start-up, main loop, orderly quit. Returns the exit status.
int app_main(int argc, char** argv);
