/*
 * RunBuild returns at once and changes no state.
 */
#include "build/build_driver.h"

void RunBuild() {}
