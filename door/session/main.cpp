// TAVR.EXE: Grumbleby's Bar & Grill, an in-game module of Pawlands.
#include "door/session/startup.h"

int main(int argc, char** argv) { return door_main(argc, argv); }
