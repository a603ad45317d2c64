/*
 * Defines the one Visit object that the header declares extern.
 */
#include "door/hostlink/visit.h"

Visit visit;
