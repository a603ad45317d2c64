/*
 * Defines the one SessionState object, which lasts for the whole process.
 */
#include "door/hostlink/state.h"

SessionState session;
