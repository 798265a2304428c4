/*
 * Starts the program with QuillmoorApplication as its application object.
 */
#include "QuillmoorApplication.h"

START_JUCE_APPLICATION (QuillmoorApplication)
